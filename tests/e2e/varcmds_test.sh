#!/usr/bin/env bash
# Variable, string, arithmetic and system information commands in a real setup
# under Wine. Each script checks its own results: a mismatch ends the run with the
# check's own exit code, and a script that got through all of them ends with 77.
source "$(dirname "$0")/lib.sh"

case "$1" in
  variables)
    run_script variables <<'SCRIPT'
Set Variable: TITLE$KUVO$KUVO$FALSE | Changed
CHECK: TITLE | 0 | Changed | 10
Set Variable: $GREETING$ | Hello $TITLE$
CHECK: GREETING | 0 | Hello Changed | 11
Set Variable: KUVO_IsCancelled | FALSE
Set Variable: ABORT | TRUE
CHECK: KUVO_IsCancelled | 0 | TRUE | 12
Set Variable: ABORT | FALSE
CHECK: KUVO_IsCancelled | 0 | FALSE | 13
Localization Variable: $LOC$ | Text for $TITLE$
CHECK: LOC | 0 | Text for Changed | 14
Set Variable: A | two words
Set Variable: B | two words
Evaluate Expression: $A$ = $B$ | SAME
CHECK: SAME | 0 | TRUE | 15
Evaluate Expression: $A$ <> $B$ or "1" = "2" | DIFF
CHECK: DIFF | 0 | FALSE | 16
CHECK: ALLUSERS | 0 | TRUE | 17
SCRIPT
    ;;
  strings)
    run_script strings <<'SCRIPT'
Set Variable: SRC | a,b,c
Parse String: $SRC$ | , | P1 | P2 | 1 | FALSE | FALSE
CHECK: P1 | 0 | a,b | 20
CHECK: P2 | 0 | c | 21
Parse String: abcdef | -2 | Q1 | Q2 | 3 | FALSE | FALSE
CHECK: Q1 | 0 | abcdef | 22
CHECK: Q2 | 0 |  | 23
Parse String: abc || R1 | R2 | 0 | FALSE | FALSE
CHECK: R1 | 0 | abc | 24
Parse String: ONEandTWO | AND | S1 | S2 | 0 | FALSE | TRUE
CHECK: S2 | 0 | TWO | 25
Set Variable: TEXT | Line one$NEWLINE$line two
Replace String: $TEXT$ | line | Row | TRUE | TRUE
REFUTE: TEXT | 1 | NEWRow | 26
CHECK: TEXT | 0 | Row one$NEWLINE$Row two | 26
Set Variable: UP | c:\\Program Files\\$TITLE$
Convert Case: UP | TRUE
CHECK: UP | 0 | C:\PROGRAM FILES\E2E TEST | 27
Set Variable: LOW | ÄRGER À ÉTÉ
Convert Case: LOW | FALSE
CHECK: LOW | 0 | ärger à été | 28
Set Variable: P | C:\a\b\c.txt
Extract Path: P | 4
CHECK: P | 0 | C:\a\ | 29
Set Variable: E | file.tar.gz
Extract Path: E | 2
CHECK: E | 0 | gz | 30
Set Variable: U | \\server\share\dir\f.txt
Extract Path: U | 5
CHECK: U | 0 | \\server\share\ | 31
SCRIPT
    ;;
  math)
    run_script math <<'SCRIPT'
Mathematics: 7 | 0 | 3 | DIV0
CHECK: DIV0 | 0 |  | 40
Mathematics: -9223372036854775808 | -1 | 3 | MINDIV
CHECK: MINDIV | 0 | -9223372036854775808 | 41
Mathematics: -9223372036854775808 | -1 | 4 | MINMOD
CHECK: MINMOD | 0 | 0 | 42
Mathematics: 1 | 64 | 8 | SHL64
CHECK: SHL64 | 0 | 0 | 43
Mathematics: 1 | -1 | 8 | SHLNEG
CHECK: SHLNEG | 0 |  | 44
Mathematics: 9223372036854775807 | 1 | 0 | WRAP
CHECK: WRAP | 0 | -9223372036854775808 | 45
Mathematics: 65 || 12 | CHR
CHECK: CHR | 0 | A | 46
Set Variable: SEEDED |
Mathematics: 1103515245 | 12345 | 13 | SEEDED
CHECK: SEEDED | 0 | 1103527590 | 47
Mathematics: 42 || 14 | SEED
Mathematics: 1000 || 15 | R1
Mathematics: 1000 || 15 | R2
CHECK: R1 | 0 | -621 | 48
CHECK: R2 | 0 | -510 | 49
SCRIPT
    ;;
  environment)
    run_script environment <<'SCRIPT'
Set Variable: WIN |
Set Variable: VIA |
Set Variable: MISSING |
Set Variable: ALL |
Get Environment: WINDIR | $WIN$
Get Folder Location: WINF | 25 | FALSE
Set Variable: WINDIR_SLASH | $WIN$\
CHECK: WINDIR_SLASH | 4 | $WINF$ | 50
Set Variable: NAME | windir
Get Environment: $NAME$ | VIA
CHECK: VIA | 0 | $WIN$ | 51
Get Environment: QM_NO_SUCH_VARIABLE | MISSING
CHECK: MISSING | 0 | %QM_NO_SUCH_VARIABLE% | 52
Get Environment: | ALL
CHECK: ALL | 3 | windir=C:\windows | 53
Replace String: $ALL$ | $NEWLINE$ | # | FALSE | TRUE
CHECK: ALL | 3 | #windir= | 54
SCRIPT
    ;;
  native_logging)
    # NATIVE_LOGGING takes a base path that can hold the native logs: a fresh one
    # gets its four files created empty, one in a missing folder or with part of a
    # set is refused (the value becomes empty).
    logs="$WINEPREFIX/drive_c/qm-e2e-logs"
    rm -rf "$logs" && mkdir -p "$logs"
    : >"$logs/partial.native.data.log"
    run_script native_logging <<'SCRIPT'
Set Variable: NATIVE_LOGGING | C:\qm-e2e-logs\product
CHECK: NATIVE_LOGGING | 0 | C:\qm-e2e-logs\product | 70
Set Variable: NATIVE_LOGGING | C:\qm-e2e-missing\product
CHECK: NATIVE_LOGGING | 0 |  | 71
Set Variable: NATIVE_LOGGING | C:\qm-e2e-logs\partial
CHECK: NATIVE_LOGGING | 0 |  | 72
SCRIPT
    for suffix in elements data weight bitness; do
      [ -f "$logs/product.native.$suffix.log" ] || fail "product.native.$suffix.log was not created"
    done
    expect_eq "$(ls "$logs" | grep -c '^partial')" 1 "files of the partial set"
    rm -rf "$logs"
    ;;
  temp_file)
    temp=$(wine_temp)
    count_temp_files() { find "$temp" -maxdepth 1 -iname 'zyr*.tmp' | wc -l; }
    before=$(count_temp_files)
    run_script tempfile <<'SCRIPT'
Get Temporary File: $TMPF$
Set Variable: FOLDER | $TMPF$
Extract Path: FOLDER | 3
CHECK: FOLDER | 4 | $TEMPDIR$ | 60
Set Variable: EXT | $TMPF$
Extract Path: EXT | 2
CHECK: EXT | 4 | tmp | 61
Set Variable: NAME | $TMPF$
Extract Path: NAME | 0
Parse String: $NAME$ | 3 | PREFIX || 2 | FALSE | FALSE
CHECK: PREFIX | 4 | zyr | 62
SCRIPT
    expect_eq "$(count_temp_files)" "$((before + 1))" "temporary files named zyr*.tmp after the run"
    find "$temp" -maxdepth 1 -iname 'zyr*.tmp' -newer "$work/tempfile/setup.exe" -delete
    ;;
  paths)
    run_script paths <<'SCRIPT'
Get Folder Location: PF | 20 | FALSE
Set Variable: SHORT | $PF$
Convert Path: SHORT | TRUE
REFUTE: SHORT | 0 |  | 70
REFUTE: SHORT | 1 | Files | 71
Set Variable: LONG | $SHORT$
Convert Path: LONG | FALSE
CHECK: LONG | 4 | $PF$ | 72
Set Variable: LOWER | $PF$
Convert Case: LOWER | FALSE
Convert Path: LOWER | FALSE
Set Variable: STORED | $PF$
Replace String: $STORED$ | C: | c: | FALSE | FALSE
CHECK: LOWER | 0 | $STORED$ | 73
Set Variable: REL | .\setup.exe
Convert Path: REL | FALSE
CHECK: REL | 4 | $EXEFILE$ | 74
Set Variable: GONE | C:\no\such\folder
Convert Path: GONE | TRUE
CHECK: GONE | 0 |  | 75
SCRIPT
    ;;
  bitness)
    # The same name in the 64-bit and the 32-bit system folder: which one a
    # command reaches shows whether file-system redirection was on.
    native="$WINEPREFIX/drive_c/windows/system32/qm-e2e-native.txt"
    wow="$WINEPREFIX/drive_c/windows/syswow64/qm-e2e-wow32.txt"
    trap 'rm -f "$native" "$wow"; rm -rf "$work"' EXIT
    echo native >"$native"
    echo wow >"$wow"
    run_script bitness <<'SCRIPT'
Set Variable: N | C:\windows\system32\qm-e2e-native.txt
Convert Path: N | FALSE
CHECK: N | 0 |  | 80
Set Variable: W | C:\windows\system32\qm-e2e-wow32.txt
Convert Path: W | FALSE
REFUTE: W | 0 |  | 81
Get Folder Location: SYS | 23 | FALSE
CHECK: SYS | 4 | C:\windows\syswow64\ | 82
Get Folder Location: PF | 20 | FALSE
CHECK: PF | 4 | C:\Program Files (x86)\ | 83
Set 64 Bit Mode: FALSE | FALSE | TRUE
Set Variable: N | C:\windows\system32\qm-e2e-native.txt
Convert Path: N | FALSE
REFUTE: N | 0 |  | 84
Set Variable: W | C:\windows\system32\qm-e2e-wow32.txt
Convert Path: W | FALSE
CHECK: W | 0 |  | 85
Get Folder Location: SYS | 23 | FALSE
CHECK: SYS | 4 | C:\windows\system32\ | 86
Get Folder Location: PF | 20 | FALSE
CHECK: PF | 4 | C:\Program Files\ | 87
Get Folder Location: CF | 20 | TRUE
CHECK: CF | 4 | C:\Program Files\Common Files\ | 88
Set 64 Bit Mode: TRUE | FALSE | FALSE
Set Variable: N | C:\windows\system32\qm-e2e-native.txt
Convert Path: N | FALSE
CHECK: N | 0 |  | 89
SCRIPT
    ;;
  system_info)
    # Setting 91 does not exist: the builder refuses it, the engine answers empty.
    build_flags=--no-script-check run_script sysinfo <<'SCRIPT'
Get System Settings: ISNT | 18
CHECK: ISNT | 0 | TRUE | 90
Get System Settings: WOW | 65
CHECK: WOW | 0 | TRUE | 91
Get System Settings: ADMIN | 0
CHECK: ADMIN | 0 | TRUE | 92
Get System Settings: LEVEL | 63
CHECK: LEVEL | 0 | ADMIN | 93
Get System Settings: ARCH | 75
CHECK: ARCH | 0 | AMD64 | 94
Get OS or SP Level: OS | TRUE
CHECK: OS | 0 | SEVEN | 95
Get OS or SP Level: SP | FALSE
CHECK: SP | 0 | 1 | 96
Get System Settings: SEVENUP | 79
CHECK: SEVENUP | 0 | TRUE | 97
Get System Settings: NONE | 91
CHECK: NONE | 0 |  | 98
Get Folder Location: NOFOLDER | 29 | TRUE
CHECK: NOFOLDER | 0 |  | 99
Get System Settings: VMW | 70
CHECK: VMW | 0 | FALSE | 100
Get System Settings: PHYS | 74
REFUTE: PHYS | 0 |  | 101
SCRIPT
    ;;
  os_level)
    # The Windows version Wine reports follows the prefix's own setting; it is put
    # back however the case ends.
    trap 'wine reg delete "HKCU\Software\Wine" /v Version /f >/dev/null 2>&1; rm -rf "$work"' EXIT
    for setting in vista:VISTA:FALSE win81:METRO:TRUE; do
      IFS=: read -r wine_version name eight <<<"$setting"
      wine reg add 'HKCU\Software\Wine' /v Version /d "$wine_version" /f >/dev/null 2>&1
      run_script "os_$wine_version" <<SCRIPT
Get OS or SP Level: OS | TRUE
CHECK: OS | 0 | $name | 110
Get System Settings: EIGHT | 87
CHECK: EIGHT | 0 | $eight | 111
Get System Settings: VISTAUP | 69
CHECK: VISTAUP | 0 | TRUE | 112
SCRIPT
    done
    ;;
  bad_code)
    # The builder refuses such a code; the engine's own reading is tested.
    build_flags=--no-script-check build badcode "$(source_with 'Get System Settings: OUT | eighteen
Terminate with Exit Code: 77')"
    run badcode /s
    expect_eq "$rc" 11 "a setting code that is no number is a run-time error"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
