#!/usr/bin/env bash
# The script engine under Wine: control flow, the compilation pass's exit code, the
# single-instance marker. The scripts check themselves and end with an exit code.
source "$(dirname "$0")/lib.sh"

case "$1" in
  if_branches)
    # If (false) ... Else If (true) ... Else If (true) ... End runs only the first Else If.
    build ifs "$(source_with '
If: SILENT | 4 | FALSE | FALSE
  Terminate with Exit Code: 101
Else If: VERSION | 0 | 2.1 | FALSE
  If: TITLE | 3 | e2e | FALSE
    Terminate with Exit Code: 42
  End
  Terminate with Exit Code: 102
Else If: VERSION | 6 | 1.9 | FALSE
  Terminate with Exit Code: 103
Else
  Terminate with Exit Code: 104
End
Terminate with Exit Code: 105')"
    run ifs /s
    expect_eq "$rc" 42 "branch taken"
    ;;
  numbers_and_versions)
    build num "$(source_with '
For Each: SIZE | ; | 5000000000
  If: SIZE | 2 | 4294967296 | TRUE
    Terminate with Exit Code: 101
  End
Next
If: VERSION | 6 | 2.1.0.0 | FALSE
  Terminate with Exit Code: 102
End
If: VERSION | 6 | 2.0.9 | TRUE
  Terminate with Exit Code: 103
End
Terminate with Exit Code: 7')"
    run num /s
    expect_eq "$rc" 7 "64-bit numbers and versions compare"
    ;;
  loops)
    # For Each with Break and Continue, nested; the loop variable is gone afterwards.
    build loops "$(source_with '
For Each: OUTER | , | 1,2,3
  For Each: INNER | ; | a;b;;c
    If: INNER | 0 | b | FALSE
      Break
    End
    Continue
    Terminate with Exit Code: 101
  Next
  If: OUTER | 0 | 3 | FALSE
    Break
  End
Next
If: INNER | 5 | | FALSE
  Terminate with Exit Code: 102
End
If: OUTER | 5 | | FALSE
  Terminate with Exit Code: 103
End
Terminate with Exit Code: 9')"
    run loops /s
    expect_eq "$rc" 9 "loops ran to their ends"
    ;;
  while_repeat)
    # While counts to 5 with Continue skipping 3; Repeat runs five times and a Break
    # inside it leaves only the Repeat; the enclosing While then ends.
    build loops2 "$(source_with '
Set Variable: N | 0
Set Variable: SUM | 0
While: N | 2 | 4 | TRUE
  Mathematics: $N$ | 1 | 0 | N
  If: N | 0 | 3 | FALSE
    Continue
  End
  Mathematics: $SUM$ | $N$ | 0 | SUM
Wend
If: SUM | 0 | 12 | TRUE
  Terminate with Exit Code: 101
End
Set Variable: OUTER | 0
Set Variable: INNER | 0
While: OUTER | 0 | 0 | FALSE
  Repeat
    Mathematics: $INNER$ | 1 | 0 | INNER
    If: INNER | 0 | 99 | FALSE
      Break
    End
  Until: INNER | 2 | 4 | FALSE
  Set Variable: OUTER | 1
  Break
Wend
If: INNER | 0 | 5 | TRUE
  Terminate with Exit Code: 102
End
Terminate with Exit Code: 8')"
    run loops2 /s
    expect_eq "$rc" 8 "While, Repeat, Continue and Break"
    ;;
  goto)
    build goto "$(source_with '
GoTo Label: LATER
Terminate with Exit Code: 101
Label: later
Terminate with Exit Code: 11')"
    run goto /s
    expect_eq "$rc" 11 "GoTo Label finds the label whatever its case"
    ;;
  exit_codes)
    build code "$(source_with 'Terminate with Exit Code: 3010')"
    run code /s
    expect_eq "$rc" 3010 "a 32-bit exit code reaches the caller"
    # The builder refuses a code that is no number; the engine's reading is tested.
    build_flags=--no-script-check build text "$(source_with 'Terminate with Exit Code: abc')"
    run text /s
    expect_eq "$rc" 0 "an exit code that is not a number is 0"
    ;;
  compile_error)
    # The builder rejects such a script itself; the engine's own check is what is tested.
    build_flags=--no-script-check build bad "$(source_with '
If: SILENT | 4 | TRUE | FALSE
Terminate with Exit Code: 5')"
    temp=$(wine_temp)
    before=$(find "$temp" -maxdepth 1 -name "zyr[0-9]*" | wc -l)
    run bad /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 314 "a script with an If and no End is rejected"
    expect_eq "$(echo "$trace" | grep -c '    </CompileScript>')" 0 "the compilation step stays open"
    expect_eq "$(echo "$trace" | tail -1)" "</Quillmere>" "start-up still cleans up"
    expect_eq "$(find "$temp" -maxdepth 1 -name "zyr[0-9]*" | wc -l)" "$before" "the support folder is removed"
    ;;
  instance_file)
    # An instance.dat beside the program replaces product code, revision code and title.
    build inst "$(source_with '
If: TITLE | 0 | Second Instance | TRUE
  Terminate with Exit Code: 101
End
If: PRODUCTCODE | 0 | {11111111-0000-0000-0000-000000000001} | TRUE
  Terminate with Exit Code: 102
End
If: REVISIONCODE | 0 | {22222222-0000-0000-0000-000000000002} | TRUE
  Terminate with Exit Code: 103
End
If: NEWINSTANCE | 0 | FALSE | TRUE
  Terminate with Exit Code: 104
End
If: ENGINECACHE | 1 | {22222222-0000-0000-0000-000000000002} | TRUE
  Terminate with Exit Code: 105
End
Terminate with Exit Code: 5')"
    printf '%s\r\n' '{11111111-0000-0000-0000-000000000001}' '{22222222-0000-0000-0000-000000000002}' \
      'Second Instance' >"$work/inst/instance.dat"
    run inst /s
    expect_eq "$rc" 5 "instance.dat overrides the product's identity"
    ;;
  command_line)
    # Command-line values: TITLE=Other wins over the compiled title from the first
    # command on; in silent mode a script cannot overwrite them.
    build cmd "$(source_with '
If: TITLE | 0 | Other Title | TRUE
  Terminate with Exit Code: 101
End
For Each: MODE | ; | $INSTALL.MODE$
  If: MODE | 0 | full | TRUE
    Terminate with Exit Code: 102
  End
Next
If: INSTALL.MODE | 5 | | TRUE
  Terminate with Exit Code: 107
End
If: CMDLINE | 1 | install.mode=full | TRUE
  Terminate with Exit Code: 103
End
If: LOGGED | 0 | c:\e2e-trace.txt | TRUE
  Terminate with Exit Code: 104
End
Terminate with Exit Code: 6')"
    run cmd /s 'TITLE=Other Title' install.mode=full '/L=C:\E2E-Trace.txt'
    expect_eq "$rc" 6 "command-line assignments and switches"
    ;;
  single_instance)
    build one "$(source_with 'Terminate with Exit Code: 21' '[variables]
SINGLEINSTANCE = TRUE')"
    temp=$(wine_temp)
    marker="$temp/{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}.zyr"
    # A marker left behind by a run that was killed does not stop the next run.
    touch "$marker"
    run one /s
    expect_eq "$rc" 21 "a stale marker is ignored"
    [ -e "$marker" ] && fail "the marker was not removed at the end of the run"
    rm -f "$marker"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
