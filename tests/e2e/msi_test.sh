#!/usr/bin/env bash
# The Windows Installer path end to end: setups whose product is a package that
# wixl builds here install it through Wine's msi.dll with the engine's progress
# page, answer "Is MSI Setup Installed", maintain it and remove it again; and a
# package whose files come as web media from a web server (nginx, media_server.sh).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/media_server.sh"

drive=$WINEPREFIX/drive_c
example_src=$e2e_dir/../../examples/msi-setup
product='{3C5E7A90-1B2D-4F6A-8C9E-0A1B2C3D4E5F}'
# The installer's registration of the product: its code packed.
packed=09A7E5C3D2B1A6F4C8E9A0B1C2D3E4F5
installed_file="$drive/Program Files (x86)/Msi Example/hello.cmd"
settings_key='HKLM\Software\Quillmere Samples\Msi Example'

reg_value() {  # KEY NAME [VIEW]
  wine reg query "$1" /v "$2" "/reg:${3:-32}" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# Where the installer registered the product: machine, user or no.
registered() {
  if wine reg query "HKLM\\Software\\Classes\\Installer\\Products\\$packed" >/dev/null 2>&1; then
    echo machine
  elif wine reg query "HKCU\\Software\\Microsoft\\Installer\\Products\\$packed" >/dev/null 2>&1; then
    echo user
  else
    echo no
  fi
}

# Leaves no trace of an earlier run: the product removed through the system's
# own tool if a failed test left it behind.
reset_machine() {
  if [ "$(registered)" != no ]; then wine msiexec /x "$product" /qn >/dev/null 2>&1 || true; fi
  rm -rf "$drive/Program Files (x86)/Msi Example" "$drive/ProgramData/{8A0C2E41-5F6B-4DAE-9C1F-4E5F6A7B8C93}"
}

# The package built by wixl in the current folder, its package code the
# setups' revision code (as the example's notes say).
make_package() {
  wixl -o product.msi product.wxs &&
    msibuild product.msi -s "Msi Example" "Quillmere Samples" "Intel;1033" "{8A0C2E41-5F6B-4DAE-9C1F-4E5F6A7B8C93}"
}

# The example copied with its package, then built by the builder.
build_example() {
  cp -r "$example_src" "$work/example-src"
  (cd "$work/example-src" && make_package) || fail "wixl did not build the package"
  "$QM_BUILDER" "$work/example-src/setup.qms" -o "$work/example" --stub "$QM_BIN/setup.exe" \
    --zyr "$QM_BIN/zyr.lib" >/dev/null
}

# walk NAME DRIVER_STEPS: as in the wizard tests, the setup on screen driven by
# the test driver; rc is its exit code.
walk() {
  printf '%s\n' "start setup.exe" "$2" >"$work/$1/walk.txt"
  local status=0
  (cd "$work/$1" && timeout 240 wine "$QM_BIN/uidriver.exe" -f walk.txt </dev/null \
    >"$work/$1/driver.out" 2>"$work/$1/driver.err") || status=$?
  rc=$(tr -d '\r' <"$work/$1/driver.out" | sed -n 's/^exit=//p')
  [ "$status" -eq 0 ] || fail "the driver stopped ($status): $(tr -d '\r' <"$work/$1/driver.err")"
}

# The head of the tests' setups over the package (the example's project) and
# their first script line: [PROJECT LINES] in place of the example's data
# folder, and [SECTIONS] before the script.
project_source() {
  cat <<SRC
[project]
product code = $product
revision code = {8A0C2E41-5F6B-4DAE-9C1F-4E5F6A7B8C93}
title = Msi Example
support folder = support
package = product.msi
${1-data folder = data}
${2:-}
[script]
Set Variable: RESULT | none
SRC
}

expect_installed() {  # WHAT [SCOPE [VIEW]]: registered for the machine (or user), the value in the 32 (or 64)-bit view
  local view=${3:-32} other=64
  [ "$view" = 64 ] && other=32
  expect_eq "$(tr -d '\r' <"$installed_file" 2>/dev/null)" "@echo Hello from the Msi Example" "$1: the program file"
  expect_eq "$(reg_value "$settings_key" InstallFolder "$view")" 'C:\Program Files (x86)\Msi Example\' "$1: the registry value"
  expect_eq "$(reg_value "$settings_key" InstallFolder "$other")" '' "$1: the registry value in the other view"
  expect_eq "$(registered)" "${2:-machine}" "$1: where the product is registered"
}

expect_removed() {  # WHAT
  [ -e "$installed_file" ] && fail "$1: the program file is still there"
  expect_eq "$(reg_value "$settings_key" InstallFolder)" "" "$1: the registry value"
  expect_eq "$(reg_value "$settings_key" InstallFolder 64)" "" "$1: the registry value in the 64-bit view"
  expect_eq "$(registered)" no "$1: where the product is registered"
}

case "$1" in
  example)
    # The example walked like a user: install, then remove from the maintenance page.
    reset_machine
    build_example
    [ -f "$work/example/setup.msi" ] || fail "the builder did not ship the package as setup.msi"
    walk example 'wait-dialog welcome.dfm 60
click NextButton
wait-dialog ready.dfm
click NextButton
wait-dialog progress.dfm 60
wait-dialog finish.dfm 120
expect-contains IntroLabel "Msi Example"
click FinishButton
wait-exit 60'
    expect_eq "$rc" 0 "exit code of the install"
    expect_installed "install"
    walk example 'wait-dialog maintenance.dfm 60
check RemoveRadio
click NextButton
wait-dialog progress.dfm 60
wait-dialog finish.dfm 120
expect-contains IntroLabel "Msi Example"
click FinishButton
wait-exit 60'
    expect_eq "$rc" 0 "exit code of the removal"
    expect_removed "removal"
    reset_machine
    ;;

  runs)
    # One package through every kind of run, each checked by the script that ran
    # it: the installer's progress reached the progress page's variables, the
    # result, and "Is MSI Setup Installed" before and after.
    reset_machine
    mkdir -p "$work/pkg"
    cp -r "$example_src/support" "$example_src/data" "$example_src/product.wxs" "$work/pkg/"
    (cd "$work/pkg" && make_package) || fail "wixl did not build the package"
    runs_source() {  # SCRIPT
      project_source
      cat <<SRC
Set Variable: BEFORE | none
Set Variable: AFTER | none
Set Variable: KUVO_thProgressText |
Set Variable: KUVO_thFinished | FALSE
Is MSI Setup Installed: \$PRODUCTCODE\$ | BEFORE
Display Dialog: progress | | FALSE
$1
SRC
    }
    run_kind() {  # NAME INSTALL UNINSTALL BEFORE AFTER [SCRIPT LINES BEFORE THE RUN]
      mkdir -p "$work/src-$1"
      cp -r "$work/pkg/support" "$work/pkg/data" "$work/pkg/product.msi" "$work/src-$1/"
      printf '%s\n' "$(runs_source "$(with_checks <<CHECKS
${6:-}
Apply Changes: progress | RESULT | $2 | $3
Hide Dialog
Is MSI Setup Installed: \$PRODUCTCODE\$ | AFTER
CHECK: RESULT | 0 | COMPLETE | 101
CHECK: BEFORE | 0 | $4 | 102
CHECK: AFTER | 0 | $5 | 103
REFUTE: KUVO_thProgressText | 0 |  | 104
CHECK: KUVO_thFinished | 0 | TRUE | 105
Terminate with Exit Code: $passed
CHECKS
)")" >"$work/src-$1/setup.qms"
      "$QM_BUILDER" "$work/src-$1/setup.qms" -o "$work/$1" --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" \
        >/dev/null || fail "$1 did not build"
      run "$1" /s '/l=C:\e2e-trace.txt'
      expect_eq "$rc" "$passed" "$1: exit code (another names the failed check)"
      [ "$rc" = "$passed" ] || cp "$WINEPREFIX/drive_c/e2e-trace.txt" "/tmp/msi-failed-$1.txt"
    }
    run_kind install TRUE FALSE FALSE TRUE
    expect_installed "install"
    expect_contains "$trace" "*** MSI Database ***" "the run's header in the trace"
    # Maintenance of the installed product: its files are put back.
    rm -f "$installed_file"
    run_kind repair TRUE FALSE TRUE TRUE
    expect_installed "maintenance"
    run_kind uninstall FALSE TRUE TRUE FALSE
    expect_removed "uninstall"
    # For the current user only.
    run_kind user_install TRUE FALSE FALSE TRUE 'Set Variable: ALLUSERS | FALSE'
    expect_installed "per-user install" user
    run_kind user_uninstall FALSE TRUE TRUE FALSE 'Set Variable: ALLUSERS | FALSE'
    expect_removed "per-user uninstall"
    # In 64-bit mode the package's platform and components are 64-bit: the
    # registry value lands in the 64-bit view.
    run_kind x64_install TRUE FALSE FALSE TRUE 'Set 64 Bit Mode: FALSE | FALSE | TRUE'
    expect_installed "64-bit install" machine 64
    run_kind x64_uninstall FALSE TRUE TRUE FALSE 'Set 64 Bit Mode: FALSE | FALSE | TRUE'
    expect_removed "64-bit uninstall"
    reset_machine
    ;;

  properties)
    # Values passed from commands to the package (their parameter properties)
    # reach the package's own registry values: one with quotes and a line break
    # as the package edits promise (the apostrophe as $QUOTE$, the break as
    # CR LF), and a secret (named by SECRETS) whole, through the command line,
    # while it reaches neither the trace nor a file left behind.
    reset_machine
    secret='pa55-w0rd-8c1f'
    mkdir -p "$work/src-props"
    cp -r "$example_src/support" "$example_src/data" "$example_src/product.wxs" "$work/src-props/"
    {
      project_source
      cat <<SRC
Set Variable: GREETING | it's "quoted"\$NEWLINE\$second line
Write Registry: 0 | 2 | Software\\Quillmere Samples\\Msi Example | Greeting | \$GREETING\$ | TRUE | FALSE
Set Variable: DBPASS | $secret
Write Registry: 0 | 2 | Software\\Quillmere Samples\\Msi Example | Secret | \$DBPASS\$ | TRUE | FALSE
Display Dialog: progress | | FALSE
Apply Changes: progress | RESULT | TRUE | FALSE
If: RESULT | 4 | COMPLETE | TRUE
  Terminate with Exit Code: 101
End
Terminate with Exit Code: $passed
[variables]
SECRETS = DBPASS
SRC
    } >"$work/src-props/setup.qms"
    # A command's header names its properties; the builder derives it, and the
    # compiled script lists it before the command's index.
    "$QM_BUILDER" -q "$work/src-props/setup.qms" --script-only "$work/props-script.txt" || fail "no script"
    header_of() {  # INDEX
      tr -d '\r' <"$work/props-script.txt" |
        awk -v n="$1" '$0 == n && before == n - 1 && length(prev) == 8 && prev ~ /^[0-9A-F]+$/ { print prev; exit } { before = prev; prev = $0 }'
    }
    # package_value NAME PROPERTY GUID: a component with a registry value NAME
    # holding [PROPERTY].
    package_value() {
      sed -i "s|<Component Id=\"Settings\"|<Component Id=\"$1\" Guid=\"$3\"><RegistryValue Root=\"HKLM\" Key=\"Software\\\\Quillmere Samples\\\\Msi Example\" Name=\"$1\" Type=\"string\" Value=\"[$2]\" KeyPath=\"yes\"/></Component>\n&|; s|<ComponentRef Id=\"Settings\"/>|&<ComponentRef Id=\"$1\"/>|" \
        "$work/src-props/product.wxs"
    }
    greeting_header=$(header_of 2)
    secret_header=$(header_of 4)
    [ -n "$greeting_header" ] && [ -n "$secret_header" ] || fail "the commands' headers were not found"
    package_value Greeting "P${greeting_header}_3" '{7A9C1D2E-5F6B-4DAE-8C2F-4E5F6A7B8CA4}'
    package_value Secret "P${secret_header}_3" '{8BAD2E3F-6A7C-4EBF-9D30-5F6A7B8C9DB5}'
    (cd "$work/src-props" && make_package) || fail "wixl did not build the package"
    "$QM_BUILDER" "$work/src-props/setup.qms" -o "$work/props" --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" \
      >/dev/null || fail "the setup did not build"
    temp=$(wine_temp)
    run props /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" "$passed" "exit code"
    greeting=$(wine reg query "$settings_key" /v Greeting /reg:32 2>/dev/null | tr -d '\r')
    expect_contains "$greeting" 'it$QUOTE$s "quoted"' "the value's first line"
    expect_contains "$greeting" 'second line' "the value's second line"
    expect_eq "$(reg_value "$settings_key" Secret)" "$secret" "the secret reached the package"
    expect_contains "$trace" "*** Properties ***" "the run's header in the trace"
    case "$trace" in *"$secret"*) fail "the secret is in the trace" ;; esac
    [ -e "$temp/$product" ] && fail "the properties file was left behind"
    # The script itself carries the secret: the installer cache's copy of the
    # setup program does too, and is the one file that may.
    holders=$(grep -rlaF "$secret" "$temp" "$drive/ProgramData" 2>/dev/null |
      while IFS= read -r f; do cmp -s "$f" "$work/props/setup.exe" || echo "$f"; done)
    [ -n "$holders" ] && fail "a file holds the secret: $(echo "$holders" | head -3)"
    reset_machine
    ;;

  web_media)
    # A setup of package layout 2 whose package's files are a web media block:
    # with the native engine off, "Install Files" brings the block into the
    # installer cache, and Windows Installer takes the files from there.
    reset_machine
    trap 'media_server_down; rm -rf "$work"' EXIT
    src="$work/src-web"
    mkdir -p "$src/payload"
    # wixl reads the file from data\ (which the setup does not ship), the block
    # carries it from payload\.
    cp -r "$example_src/support" "$example_src/data" "$example_src/product.wxs" "$src/"
    cp -r "$example_src/data/Msi Example" "$src/payload/"
    # The package's files lie where the block's group is laid out in the cache:
    # <cache>\MSIWEB\msi\1\Msi Example\hello.cmd.
    sed -i 's|Value="\[SRCDIR\]"|Value="[SRCDIR]MSIWEB\\msi\\1\\"|' "$src/product.wxs"
    grep -q 'MSIWEB' "$src/product.wxs" || fail "the package's source was not pointed at the block"
    (cd "$src" && make_package) || fail "wixl did not build the package"
    {
      project_source 'layout = 2' '[files msi]
payload
[web media MSIWEB]
files = msi
url = $MEDIASERVER$/MSIWEB.7zip'
      echo 'Set Variable: MEDIASERVER | http://127.0.0.1:9'
      with_checks <<CHECKS
Web Media Block: MSIWEB
Install Files: msi | | \$TARGETDIR\$
Display Dialog: progress | | FALSE
Apply Changes: progress | RESULT | TRUE | FALSE
Hide Dialog
CHECK: RESULT | 0 | COMPLETE | 101
Terminate with Exit Code: $passed
CHECKS
    } >"$src/setup.qms"
    "$QM_BUILDER" "$src/setup.qms" -o "$work/web" --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" >/dev/null ||
      fail "the setup did not build"
    [ -f "$work/web/web/MSIWEB.7zip" ] || fail "the builder wrote no web media archive"
    [ -e "$work/web/data/MSIWEB" ] && fail "the block's files were shipped beside the setup"
    mkdir -p "$work/docroot"
    cp "$work/web/web/MSIWEB.7zip" "$work/docroot/"
    media_server_up "$work/docroot"
    run web /s "MEDIASERVER=$media_url" '/l=C:\e2e-trace.txt'
    expect_eq "$rc" "$passed" "exit code (another names the failed check)"
    expect_eq "$(grep -c 'GET /MSIWEB.7zip' "$media_log")" 1 "downloads of the block"
    expect_contains "$(cat "$media_log")" "GET /MSIWEB.7zip range=[-] 200" "the block was downloaded"
    expect_installed "web media install"
    marker=$(find "$drive" -path '*/{8A0C2E41-5F6B-4DAE-9C1F-4E5F6A7B8C93}/MSIWEB/{8A0C2E41-5F6B-4DAE-9C1F-4E5F6A7B8C93}' \
      2>/dev/null | head -n 1)
    [ -n "$marker" ] || fail "no completion marker in the block's folder of the installer cache"
    [ -n "$trace" ] || fail "no trace was written"
    reset_machine
    ;;

  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
