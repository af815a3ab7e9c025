#!/usr/bin/env bash
# Users, groups, shares, access rights, COM, type-library and .NET registration in
# real setups under Wine. Wine keeps no accounts or shares and has no .NET tools:
# those commands must run through without harm and let the script go on. The
# scripts check what they can themselves and end with 77, or with the number of
# the check that failed; what they leave in the registry is checked from here.
source "$(dirname "$0")/lib.sh"

# wine_reg KEY VALUE: the data of a string value, or nothing.
wine_reg() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}

key_exists() { wine reg query "$1" >/dev/null 2>&1; }

typelib='HKCR\TypeLib\{6A1E2B3C-4D5E-4F60-8172-93A4B5C6D7E8}\1.2'

case "$1" in
  accounts)
    # The password is written into the command itself: nothing but the command
    # ever holds it, so if the trace shows it, the command put it there.
    run_script_traced() {
      build accounts "$(source_with "$(with_checks)
Terminate with Exit Code: $passed")"
      run accounts /s '/l=C:\e2e-trace.txt'
    }
    run_script_traced <<'SCRIPT'
Create User: qmuser | Quill User | Test account | Pw-Secret-4711 | TRUE | TRUE | FALSE | | "Users,Administrators,""Remote Desktop Users"""
Create Group: qmgroup | Test group |
Create User: qmuser | | | Pw-Secret-4711 | FALSE | FALSE | FALSE | | qmgroup
Delete Group: qmgroup |
Delete User: qmuser |
Create Share: C:\windows | QMSHARE | Test share
Create Share:
  | C:\windows|SOMESERVER
  | QMSHARE2
  |
Create Share: No Such Printer,winspool | QMPRINT |
Delete Share: QMSHARE
Delete Share:
  | QMPRINT|
Set Variable: AFTER | reached
CHECK: AFTER | 0 | reached | 10
SCRIPT
    expect_eq "$rc" "$passed" "exit code of the accounts script"
    expect_contains "$trace" "<kuvo>" "the run was traced"
    case "$trace" in *Pw-Secret-4711*) fail "the password reached the trace" ;; esac
    ;;
  access)
    key='HKCU\Software\QuillmereE2E\Acl'
    wine reg add "$key" /f >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/qm e2e acl"
    # Parameters: object | Everyone | current user | Authenticated Users | account
    # flag | account | level 0 | level 1 | grant | reset | remove | file | share |
    # registry key | service | printer
    run_script access <<'SCRIPT'
Set Access Control: HKEY_CURRENT_USER\Software\QuillmereE2E\Acl | TRUE | TRUE | TRUE | TRUE | Users | TRUE | TRUE | TRUE | FALSE | FALSE | FALSE | FALSE | TRUE | FALSE | FALSE
Set Access Control: C:\qm e2e acl | TRUE | FALSE | FALSE | TRUE | S-1-5-32-545 | TRUE | FALSE | TRUE | FALSE | FALSE | TRUE | FALSE | FALSE | FALSE | FALSE
Set Access Control: Spooler | FALSE | TRUE | FALSE | FALSE | | FALSE | TRUE | TRUE | FALSE | FALSE | FALSE | FALSE | FALSE | TRUE | FALSE
Set Access Control: No Such Printer | TRUE | FALSE | FALSE | FALSE | | TRUE | TRUE | TRUE | FALSE | FALSE | FALSE | FALSE | FALSE | FALSE | TRUE
Set Access Control: NOSHARE | TRUE | FALSE | FALSE | FALSE | | TRUE | FALSE | TRUE | FALSE | FALSE | FALSE | TRUE | FALSE | FALSE | FALSE
Set Access Control: C:\qm e2e acl | FALSE | FALSE | FALSE | FALSE | | FALSE | FALSE | FALSE | FALSE | TRUE | TRUE | FALSE | FALSE | FALSE | FALSE
Set Access Control: HKCU\Software\QuillmereE2E\Acl | FALSE | FALSE | FALSE | FALSE | | FALSE | FALSE | FALSE | FALSE | TRUE | FALSE | FALSE | TRUE | FALSE | FALSE
Set Access Control: nothing chosen | TRUE | FALSE | FALSE | FALSE | | TRUE | FALSE | TRUE | FALSE | FALSE | FALSE | FALSE | FALSE | FALSE | FALSE
Set Variable: AFTER | reached
CHECK: AFTER | 0 | reached | 10
SCRIPT
    # The key's list was removed last (no list: open to everyone), so it can go.
    wine reg delete 'HKCU\Software\QuillmereE2E' /f >/dev/null 2>&1
    ! key_exists 'HKCU\Software\QuillmereE2E' || fail "the key with a removed list could not be deleted"
    rm -rf "$WINEPREFIX/drive_c/qm e2e acl"
    ;;
  registration)
    support="$work/registration-support"
    mkdir -p "$support"
    cp "$QM_BIN/test_types.tlb" "$QM_BIN/qm_test_com_server.dll" "$support/"
    register() {  # NAME FLAG EXPECTED: the library registration, checked by the script
      build "$1" "$(source_with "$(with_checks <<SCRIPT
Set Variable: TLB |
Set Variable: DLL |
Set Variable: MISSING |
Register Library: \$SUPPORTDIR\$test_types.tlb | $2 | TLB
CHECK: TLB | 0 | TRUE | 10
Register Library: \$SUPPORTDIR\$qm_test_com_server.dll | $2 | DLL
CHECK: DLL | 0 | TRUE | 11
Register Library: \$SUPPORTDIR\$missing.tlb | $2 | MISSING
CHECK: MISSING | 0 | FALSE | 12
Set 64 Bit Mode: FALSE | FALSE | TRUE
Register Library: \$SUPPORTDIR\$missing.dll | $2 | MISSING
CHECK: MISSING | 0 | FALSE | 13
SCRIPT
)
Terminate with Exit Code: $passed")" "$support"
      run "$1" /s
      expect_eq "$rc" "$passed" "exit code of the $1 script"
    }
    register reg TRUE
    expect_contains "$(wine reg query "$typelib\\0\\win32" /ve 2>/dev/null | tr -d '\r')" "test_types.tlb" \
      "the type library's registered path"
    folder=$(wine_reg 'HKCU\Software\QuillmereTest\ComServer' Folder)
    expect_contains "$folder" "zyr" "DllRegisterServer ran in the library's folder (the support folder)"
    register unreg FALSE
    ! key_exists "$typelib" || fail "the type library is still registered"
    ! key_exists 'HKCU\Software\QuillmereTest\ComServer' || fail "DllUnregisterServer did not run"
    ;;
  dotnet)
    # Without the framework every tool version is missing; quoting is refused.
    run_script dotnet <<'SCRIPT'
Register Assembly: C:\App\Acme.dll
Register Assembly:
  | Acme.Core, Version=1.0.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef|FALSE|TRUE
Generate Native Images:
  | C:\App\Acme.dll|FALSE
Run .NET Installer Class: C:\App\Acme.dll | TRUE
Remove Assemblies
Set 64 Bit Mode: FALSE | FALSE | TRUE
Generate Native Images: C:\App\Acme.dll
Set Variable: LASTERROR |
Register Assembly: C:\App\Acme.dll" /codebase "C:\Other.dll
CHECK: LASTERROR | 1 | double quote | 20
Set Variable: AFTER | reached
CHECK: AFTER | 0 | reached | 21
SCRIPT
    ;;
esac
finish
