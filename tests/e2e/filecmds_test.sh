#!/usr/bin/env bash
# File, folder, text-file, registry, INI and XML commands in a real setup under
# Wine (64-bit prefix: both registry views and file-system redirection). Unix
# symbolic links stand for the links and junctions of Windows: Wine lists a link
# to a folder as a reparse point. Each script checks its own results (lib.sh).
source "$(dirname "$0")/lib.sh"

root="$WINEPREFIX/drive_c/qm-e2e-files"
rm -rf "$root" && mkdir -p "$root"
trap 'rm -rf "$work" "$root"' EXIT

case "$1" in
  files)
    mkdir -p "$root/app"
    printf 'one\r\ntwo\r\nthree\r\n' >"$root/three.txt"
    printf '\xff\xfeh\x00\xe9\x00\r\x00\n\x00x\x00' >"$root/wide.txt"
    printf 'keep\r\n' >"$root/readonly.txt" && chmod a-w "$root/readonly.txt"
    run_script files <<'SCRIPT'
Does File/Folder Exist: R1 | C:\qm-e2e-files\\three.txt | TRUE
CHECK: R1 | 0 | TRUE | 10
Does File/Folder Exist: R2 | C:\qm-e2e-files\app | TRUE
CHECK: R2 | 0 | FALSE | 11
Does File/Folder Exist: R3 | C:\qm-e2e-files\app\ | FALSE
CHECK: R3 | 0 | TRUE | 12
Set Variable: V |
Get File Version: C:\windows\system32\kernel32.dll | V
REFUTE: V | 0 | 0.0.0.0 | 13
Check File Version: NEWER | C:\windows\system32\kernel32.dll | FALSE || 1.0
CHECK: NEWER | 0 | TRUE | 14
Check File Version: SAME | C:\windows\system32\kernel32.dll | TRUE | C:\windows\system32\kernel32.dll |
CHECK: SAME | 0 | FALSE | 15
Set Variable: FREE |
Set Variable: TOTAL |
Check Disk Space: FREE | C:\qm-e2e-files\not\created\yet\ | TRUE
Check Disk Space: TOTAL | C:\qm-e2e-files\not\created\yet\ | FALSE
REFUTE: FREE | 0 | 0 | 16
REFUTE: TOTAL | 0 | 0 | 17
Read from Text File: C:\qm-e2e-files\three.txt | L1 | E1
CHECK: L1 | 0 | one | 20
CHECK: E1 | 0 | FALSE | 21
Read from Text File: C:\qm-e2e-files\three.txt | L2 | E2
Write to Text File: C:\qm-e2e-files\three.txt | four | FALSE
Read from Text File: C:\qm-e2e-files\three.txt | L3 | E3
CHECK: L3 | 0 | one | 22
Read from Text File: #READALL\C:\qm-e2e-files\three.txt | ALL | EALL
CHECK: ALL | 0 | two$NEWLINE$three$NEWLINE$four | 23
CHECK: EALL | 0 | TRUE | 24
Write to Text File: C:\qm-e2e-files\new.txt | first | TRUE
Write to Text File: C:\qm-e2e-files\new.txt | zeroth | TRUE
Read from Text File: C:\qm-e2e-files\wide.txt | W1 | WE
CHECK: W1 | 0 | hé | 25
Write to Text File: C:\qm-e2e-files\wide.txt | clobbered | FALSE
CHECK: LASTERROR | 1 | wide.txt | 26
Write to Text File: C:\qm-e2e-files\readonly.txt | added | FALSE
SCRIPT
    expect_eq "$(cat "$root/new.txt")" $'zeroth\r\nfirst\r' "new.txt"
    expect_eq "$(cat "$root/three.txt")" $'one\r\ntwo\r\nthree\r\nfour\r' "three.txt after the write"
    expect_eq "$(od -An -tx1 "$root/wide.txt" | tr -d ' \n')" "fffe6800e9000d000a007800" "the UTF-16 file"
    expect_eq "$(cat "$root/readonly.txt")" $'keep\r\nadded\r' "the read-only file"
    ;;
  find)
    # a b.txt and c.txt at the top; a sub-folder; a link out of the tree and a
    # link back to the top, neither of which may be entered.
    mkdir -p "$root/find/sub" "$root/outside"
    : >"$root/find/a b.txt" && : >"$root/find/c.txt" && : >"$root/find/d.log" && : >"$root/find/sub/e.txt"
    : >"$root/outside/secret.txt"
    : >"$root/find/sub/日本.txt"
    ln -s "$root/outside" "$root/find/out"
    ln -s "$root/find" "$root/find/loop"
    run_script find <<'SCRIPT'
Find All Files: C:\qm-e2e-files\find\*.txt | FALSE | FALSE | $TOP$
CHECK: TOP | 1 | "C:\qm-e2e-files\find\a b.txt" | 30
CHECK: TOP | 1 | C:\qm-e2e-files\find\c.txt | 31
REFUTE: TOP | 1 | sub | 32
Find All Files: C:\qm-e2e-files\find\*.txt | TRUE | TRUE | ALL
CHECK: ALL | 1 | C:\qm-e2e-files\find\sub\e.txt|C:\qm-e2e-files\find\sub | 33
CHECK: ALL | 1 | C:\qm-e2e-files\find\out | 34
CHECK: ALL | 1 | C:\qm-e2e-files\find\loop | 35
REFUTE: ALL | 1 | secret | 36
REFUTE: ALL | 1 | loop\ | 37
REFUTE: ALL | 1 | d.log | 38
REFUTE: ALL | 1 | ? | 41
Set Variable: ABORTONERROR | FALSE
Set Variable: ABORT | TRUE
Find All Files: C:\qm-e2e-files\find\*.txt | TRUE | FALSE | CANCELLED
CHECK: CANCELLED | 0 |  | 39
CHECK: ABORTEDONERROR | 0 | TRUE | 40
SCRIPT
    # With ABORTONERROR a cancel ends the script at once (exit code 0).
    build cancel_ends "$(source_with 'Set Variable: ABORT | TRUE
Find All Files: C:\qm-e2e-files\find\*.txt | TRUE | FALSE | FOUND
Terminate with Exit Code: 77')"
    run cancel_ends /s
    expect_eq "$rc" 0 "a cancelled search with ABORTONERROR ends the script"
    ;;
  delete)
    mkdir -p "$root/top/a/b/c" "$root/top/keep" "$root/outside"
    for f in top/t.tmp top/a/a.tmp top/a/b/b.tmp top/a/b/c/c.tmp top/keep/k.tmp top/a/日本.tmp; do : >"$root/$f"; done
    : >"$root/top/keep/stay.txt"
    chmod a-w "$root/top/a/b/c/c.tmp"
    : >"$root/outside/theirs.tmp"
    ln -s "$root/outside" "$root/top/link"
    run_script delete <<'SCRIPT'
Delete Files Recursive: C:\qm-e2e-files\top\*.tmp
Set Variable: UNSET |
Delete Files Recursive: $UNSET$\*.tmp
CHECK: LASTERROR | 1 | \*.tmp | 50
SCRIPT
    left=$(cd "$root/top" && find . | sort | tr '\n' ' ')
    expect_eq "$left" ". ./keep ./keep/stay.txt ./link " "what is left of the tree"
    [ -f "$root/outside/theirs.tmp" ] || fail "the file behind the link was deleted"
    ;;
  registry)
    key='HKLM\Software\QuillmereE2E'
    trap 'rm -rf "$work" "$root"; for v in 32 64; do wine reg delete "$key" /f /reg:$v >/dev/null 2>&1 || true; done' EXIT
    wine reg add "$key" /v Where /d 32-bit /f /reg:32 >/dev/null 2>&1
    wine reg add "$key" /v Bytes /t REG_BINARY /d 01ABFF /f /reg:32 >/dev/null 2>&1
    wine reg add "$key" /v List /t REG_MULTI_SZ /d 'one\0two' /f /reg:32 >/dev/null 2>&1
    wine reg add "$key" /v Quad /t REG_QWORD /d 5 /f /reg:32 >/dev/null 2>&1
    wine reg add "$key" /v Where /d 64-bit /f /reg:64 >/dev/null 2>&1
    wine reg add "$key\\Sub\\Deeper" /v X /d x /f /reg:64 >/dev/null 2>&1
    wine reg add "$key\\Sub" /v X /d x /f /reg:32 >/dev/null 2>&1
    run_script registry <<'SCRIPT'
Set Variable: W32 |
Set Variable: W64 |
Set Variable: BYTES |
Set Variable: LIST |
Set Variable: QUAD |
Set Variable: NOVALUE |
Read Registry: W32 | 2 | Software\QuillmereE2E | Where
CHECK: W32 | 0 | 32-bit | 60
Read Registry: BYTES | 2 | Software\QuillmereE2E | Bytes
CHECK: BYTES | 0 | 01ABFF | 61
Read Registry: LIST | 2 | Software\QuillmereE2E | List
CHECK: LIST | 0 | one$NEWLINE$two | 62
Read Registry: QUAD | 2 | Software\QuillmereE2E | Quad
CHECK: QUAD | 0 |  | 63
Check Registry: QUAD | 2 | Software\QuillmereE2E | Quad
CHECK: QUAD | 0 | UNKNOWN$TYPE | 64
Check Registry: NOVALUE | 2 | Software\QuillmereE2E | Missing
CHECK: NOVALUE | 0 | NO$VALUE | 65
Set 64 Bit Mode: FALSE | FALSE | TRUE
Read Registry: W64 | 2 | Software\QuillmereE2E | Where
CHECK: W64 | 0 | 64-bit | 66
Delete Registry: 2 | Software\QuillmereE2E\Sub || TRUE
Delete Registry: 2 | Software\QuillmereE2E || TRUE
Delete Registry: 2 | \ || TRUE
CHECK: LASTERROR | 1 | Delete Registry | 67
SCRIPT
    wine reg query "$key" /reg:64 >/dev/null 2>&1 && fail "the 64-bit key is still there"
    wine reg query "$key\\Sub" /reg:32 >/dev/null 2>&1 || fail "the 32-bit key went with the 64-bit one"
    ;;
  ini_xml)
    printf '[Main]\r\nPath=C:\\App\r\n' >"$root/app.ini"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<config>\n  <item name="a">one</item>\n  <item name="b">two</item>\n</config>\n' >"$root/conf.xml"
    : >"$root/conf.xml.backup. 0"
    printf '<config><item>broken</config>' >"$root/broken.xml"
    run_script ini_xml <<'SCRIPT'
Get INI File Settings: P | C:\qm-e2e-files\app.ini | Main | Path
CHECK: P | 0 | C:\App | 70
Get XML File Settings: NAMES | C:\qm-e2e-files\conf.xml | config\item | name
CHECK: NAMES | 0 | b$NEWLINE$a | 71
Evaluate XPath Query: C:\qm-e2e-files\conf.xml | item[@name='a'] + following-sibling::item | NEXT | 3
CHECK: NEXT | 0 | two | 72
Edit XML File: C:\qm-e2e-files\conf.xml | UTF-8 | 2 | config\group\item | new | "name,c" | 0 | FALSE | FALSE | TRUE
Get XML File Settings: NEW | C:\qm-e2e-files\conf.xml | config\group\item | name
CHECK: NEW | 0 | c | 73
Edit XML File: C:\qm-e2e-files\made.xml | ISO-8859-1 | 0 | settings\lang | fr | | 0 | FALSE | FALSE | FALSE
Get XML File Settings: LANG | C:\qm-e2e-files\made.xml | settings\lang |
CHECK: LANG | 0 | fr | 74
Edit XML File: C:\qm-e2e-files\broken.xml | UTF-8 | 0 | config\item | x | | 0 | FALSE | FALSE | FALSE
CHECK: LASTERROR | 1 | broken.xml | 75
SCRIPT
    [ -f "$root/conf.xml.backup. 1" ] || fail "no backup numbered 1"
    expect_contains "$(cat "$root/conf.xml.backup. 1")" '<item name="b">two</item>' "the backup"
    expect_contains "$(cat "$root/made.xml")" 'encoding="ISO-8859-1"' "the new document's declaration"
    expect_eq "$(cat "$root/broken.xml")" '<config><item>broken</config>' "the file that does not parse"
    ;;
  bad_input)
    for line in 'Delete Registry: 7 | Software\QuillmereE2E || TRUE' \
      'Evaluate XPath Query: C:\qm-e2e-files\x.xml | item[ | R | 1' \
      'Check File Version: R | C:\windows\system32\kernel32.dll | FALSE || 1.x.2'; do
      printf '<r><item/></r>' >"$root/x.xml"
      # Values the builder refuses, built anyway: the engine itself must stop.
      build_flags=--no-script-check build bad "$(source_with "$line
Terminate with Exit Code: 77")"
      run bad /s
      expect_eq "$rc" 11 "a run-time error for: $line"
    done
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
