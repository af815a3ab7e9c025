#!/usr/bin/env bash
# Programs, processes, services, restarts, scheduled tasks, the tray and
# plug-ins in real setups under Wine. The scripts check what they can
# themselves and end with 42, or with the number of the check that failed;
# the files and registry values they leave are checked from here.
source "$(dirname "$0")/lib.sh"

# A helper program beside the setup (built with the tests): exit, sleep, crash.
helper_beside() { cp "$QM_BIN/process_helper.exe" "$work/$1/"; }

# wine_reg KEY VALUE: the data of a string value, or nothing.
wine_reg() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}

case "$1" in
  programs)
    build programs "$(source_with '
Set Variable: RUNNING |
Set Variable: GONE |
Set Variable: SELF |
Run Program: $EXEDIR$process_helper.exe | TRUE | exit 7 | TRUE | CODE
If: CODE | 0 | 7 | TRUE
  Terminate with Exit Code: 101
End
Run Program: $EXEDIR$process_helper.exe | TRUE | crash | TRUE | CODE
If: CODE | 0 | -1073741819 | TRUE
  Terminate with Exit Code: 102
End
Run Program: $EXEDIR$no such program.exe | TRUE | | TRUE | CODE
If: CODE | 0 | -1 | TRUE
  Terminate with Exit Code: 103
End
Run Program: $EXEDIR$process_helper.exe | TRUE | print 4000000 | TRUE | CODE
If: CODE | 0 | 3 | TRUE
  Terminate with Exit Code: 104
End
Run Program: $EXEDIR$process_helper.exe | TRUE | sleep 20000 | FALSE | CODE
If: CODE | 0 | 259 | TRUE
  Terminate with Exit Code: 105
End
Check Process: PROCESS_HELPER.EXE | RUNNING
If: RUNNING | 0 | TRUE | TRUE
  Terminate with Exit Code: 106
End
Terminate Process: process_helper.exe | GONE
If: GONE | 0 | TRUE | TRUE
  Terminate with Exit Code: 107
End
Check Process: process_helper.exe | RUNNING
If: RUNNING | 0 | FALSE | TRUE
  Terminate with Exit Code: 108
End
Terminate Process: setup.exe | SELF
If: SELF | 0 | TRUE | TRUE
  Terminate with Exit Code: 109
End
Set Variable: REPORT | $TEMPDIR$qm run as.txt
Run Program As: $EXEDIR$process_helper.exe | $TEMPDIR$ | report "$REPORT$" | 1 | | | | CODE | TRUE | QM_PROBE=probe
If: CODE | 0 | 0 | TRUE
  Terminate with Exit Code: 110
End
Run Program As: $EXEDIR$process_helper.exe | | exit 0 | 0 | nobody | pa\\ss | | CODE | TRUE |
If: CODE | 0 | -11 | TRUE
  Terminate with Exit Code: 111
End
Comment: An elevated engine and no desktop shell (Wine has none) to take other rights from
Run Program As: $EXEDIR$process_helper.exe | | exit 5 | 0 | $KUVO_UAC$ | | | CODE | TRUE |
If: CODE | 0 | -7 | TRUE
  Terminate with Exit Code: 112
End
Terminate with Exit Code: 42')"
    helper_beside programs
    run programs /s
    expect_eq "$rc" 42 "programs run, report their exit codes and are ended"
    report=$(wine_temp)/"qm run as.txt"
    expect_eq "$(sed -n 3p "$report" | tr -d '\r')" "probe" "the environment text reaches the program"
    rm -f "$report"
    ;;
  light_mode)
    # A light-mode setup: the appended part of a setup without the engine in
    # front of it, with its resource archive beside it.
    build child "$(source_with 'Terminate with Exit Code: 77')"
    stub=$(stat -c %s "$QM_BIN/setup.exe")
    mkdir -p "$work/parent/light" "$work/nowait/light"
    for dir in parent/light nowait/light; do
      tail -c +$((stub + 1)) "$work/child/setup.exe" >"$work/$dir/product.exe"
      cp "$work/child/setup.res" "$work/$dir/product.res"
    done
    cp "$work/parent/light/product.exe" "$work/light-original.exe"
    # Beside the engine itself, too: the engine's zyr.lib is never removed.
    build parent "$(source_with '
Run Light Mode Setup: $EXEDIR$light\product.exe | CODE | /s | TRUE
If: CODE | 0 | 77 | TRUE
  Terminate with Exit Code: 101
End
Run Light Mode Setup: $EXEDIR$beside.exe | CODE | /s | TRUE
If: CODE | 0 | 77 | TRUE
  Terminate with Exit Code: 102
End
Run Light Mode Setup: $EXEDIR$light\missing.exe | CODE | /s | TRUE
If: CODE | 0 | -1 | TRUE
  Terminate with Exit Code: 103
End
Terminate with Exit Code: 42')"
    cp "$work/light-original.exe" "$work/parent/beside.exe"
    cp "$work/child/setup.res" "$work/parent/beside.res"
    run parent /s
    expect_eq "$rc" 42 "light-mode setups run with the engine in front"
    cmp -s "$work/parent/light/product.exe" "$work/light-original.exe" || fail "the original is back"
    cmp -s "$work/parent/beside.exe" "$work/light-original.exe" || fail "the original beside the engine is back"
    expect_eq "$(ls "$work/parent/light" | tr '\n' ' ')" "product.exe product.res " "nothing is left beside it"
    [ -f "$work/parent/zyr.lib" ] || fail "the engine's own zyr.lib stays"
    ls "$work/parent" | grep -q '\.nox$' && fail "no .nox file remains"

    # Not waited for: the files come back once the setup ended, at the latest
    # when the engine that started it ends.
    build child_sleeps "$(source_with 'Run Program: $EXEDIR$..\process_helper.exe | TRUE | sleep 1500 | TRUE |
Terminate with Exit Code: 78')"
    tail -c +$((stub + 1)) "$work/child_sleeps/setup.exe" >"$work/nowait/light/product.exe"
    cp "$work/child_sleeps/setup.res" "$work/nowait/light/product.res"
    cp "$work/nowait/light/product.exe" "$work/nowait-original.exe"
    build nowait "$(source_with '
Run Light Mode Setup: $EXEDIR$light\product.exe | CODE | /s | FALSE
If: CODE | 0 | 259 | TRUE
  Terminate with Exit Code: 101
End
Terminate with Exit Code: 42')"
    helper_beside nowait
    run nowait /s
    expect_eq "$rc" 42 "a light-mode setup not waited for reports it still runs"
    cmp -s "$work/nowait/light/product.exe" "$work/nowait-original.exe" || fail "the original is back after the setup ended"
    expect_eq "$(ls "$work/nowait/light" | tr '\n' ' ')" "product.exe product.res " "nothing is left beside it"
    ;;
  restart)
    # Wine restarts a prefix by running its RunOnce entries at once, which would
    # start the setup again: the setups here find the restart refused (the
    # restart program cannot start), so they end with "restart needed".
    restarting() { WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wineboot.exe=d" run "$@"; }
    key='HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
    machine='HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce'
    login='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
    build resume "$(source_with 'Set Variable: ALLUSERS | $MACHINE$
Reboot and Resume
Terminate with Exit Code: 101')"
    restarting resume /s MACHINE=FALSE
    expect_eq "$rc" 3010 "a refused restart still ends the script, with restart needed"
    expect_eq "$(wine_reg "$key" 6F1C2A4E)" "\"$(winepath -w "$work/resume" 2>/dev/null)\\setup.exe\" /s MACHINE=FALSE" \
      "the resume entry quotes the program and keeps the command line"
    # The next start deletes the entry (a setup resumed once is not resumed again).
    build other "$(source_with 'Terminate with Exit Code: 42')"
    run other /s
    expect_eq "$rc" 42 "the next start"
    expect_eq "$(wine_reg "$key" 6F1C2A4E)" "" "the entry is gone"

    # For all users the entry is the machine's, unless the command line sets
    # variables (they may be secrets): then it stays in the user's own hive.
    build machine "$(source_with 'Set Variable: ALLUSERS | TRUE
Reboot and Resume')"
    restarting machine /s
    expect_contains "$(wine_reg "$machine" 6F1C2A4E)" "setup.exe\" /s" "the machine's entry"
    run other /s
    expect_eq "$(wine_reg "$machine" 6F1C2A4E)" "" "the machine's entry is gone"
    restarting machine /s PASSWORD=se\\cret
    expect_eq "$(wine_reg "$machine" 6F1C2A4E)" "" "no secret in the machine's entry"
    expect_contains "$(wine_reg "$key" 6F1C2A4E)" "PASSWORD=se\\cret" "the user's entry keeps it"
    run other /s

    # The login entry lasts until the setup runs again.
    build login "$(source_with 'Set Variable: ALLUSERS | FALSE
Reboot and Login')"
    restarting login /s
    expect_contains "$(wine_reg "$login" 6F1C2A4E)" "setup.exe\" /s" "the login entry"
    run other /s
    expect_eq "$(wine_reg "$login" 6F1C2A4E)" "" "the login entry is gone"
    ;;
  services_and_tasks)
    wine net start schedule >/dev/null 2>&1 || true
    build tasks "$(source_with '
Set Variable: STATE |
Check Service: | Schedule | STATE
If: STATE | 0 | RUNNING | TRUE
  Terminate with Exit Code: 101
End
Check Service: | QmNoSuchService | STATE
If: STATE | 0 | NOTINSTALLED | TRUE
  Terminate with Exit Code: 102
End
Schedule Task: Quillmere E2E | | FALSE | FALSE | TRUE | Monday | 12:00 AM | FALSE
  | FALSE|TRUE
  | C:\windows\notepad.exe
  | C:\
  |
  |
  |
Terminate with Exit Code: 42')"
    run tasks /s
    expect_eq "$rc" 42 "services are checked and a task is scheduled"
    job() { find "$WINEPREFIX/drive_c/windows" -maxdepth 2 -iname "Quillmere E2E.job" | head -1; }
    [ -n "$(job)" ] || fail "the task's work item exists"
    build untask "$(source_with 'Delete Scheduled Task: Quillmere E2E |
Terminate with Exit Code: 42')"
    run untask /s
    expect_eq "$rc" 42 "the task is deleted"
    [ -z "$(job)" ] || fail "the task's work item is gone"
    ;;
  plugins)
    mkdir -p "$work/plugin-support"
    cp "$QM_BIN/texttools.dll" "$QM_BIN/misbehaving_plugin.dll" "$work/plugin-support/"
    build plugins "$(source_with '
Set Variable: GREETING | hello
Set Variable: DROPPED | x
Set Variable: N |
Text Tools: upper GREETING; delete DROPPED; calls N | texttools.dll
If: GREETING | 0 | HELLO | TRUE
  Terminate with Exit Code: 101
End
If: DROPPED | 5 | | FALSE
  Terminate with Exit Code: 103
End
Text Tools: calls N | texttools.dll
If: N | 0 | 2 | TRUE
  Terminate with Exit Code: 104
End
Text Tools: set GREETING=changed; raise | texttools.dll
If: GREETING | 0 | HELLO | TRUE
  Terminate with Exit Code: 105
End
Misbehave: av1 | misbehaving_plugin.dll
Misbehave: overflow | misbehaving_plugin.dll
If: GREETING | 0 | HELLO | TRUE
  Terminate with Exit Code: 106
End
Missing: x | no such plugin.dll
Terminate with Exit Code: 42' '[plugins]
Text Tools
Misbehave
Missing')" "$work/plugin-support"
    run plugins /s ABORTONERROR=FALSE
    expect_eq "$rc" 42 "plug-ins take and give the variables and cannot bring the engine down"
    ;;
  tray)
    build tray "$(source_with '
System Tray: TRUE | FALSE | FALSE | FALSE
System Tray: FALSE | TRUE | TRUE | FALSE
System Tray: FALSE | FALSE | FALSE | TRUE
Terminate with Exit Code: 42')"
    run tray
    expect_eq "$rc" 42 "the setup moves into the notification area and back"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
