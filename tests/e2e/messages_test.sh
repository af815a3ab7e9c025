#!/usr/bin/env bash
# Message boxes and balloons in a real setup under Wine: the box's answer
# reaches the script as a word, a silent run shows nothing and leaves the
# result alone, and a balloon does not hold up the run.
source "$(dirname "$0")/lib.sh"

clicker() {
  (cd "$work" && timeout 120 wine "$QM_BIN/wizard_clicker.exe" "$@" </dev/null 2>/dev/null | tr -d '\r')
}

# start NAME ARGS...: runs the setup in the background; finish_run waits for it
# and sets rc.
start() {
  local name=$1
  shift
  (cd "$work/$name" && timeout 60 wine "$QM_BIN/e2e_runner.exe" setup.exe "$@" </dev/null 2>/dev/null | tr -d '\r' >"$work/$name.out") &
  setup_pid=$!
}
finish_run() {
  wait "$setup_pid" || true
  rc=$(sed -n 's/^exit=//p' "$work/$1.out")
}

# Yes/No question; the answer picks the exit code.
question='Set Variable: ANSWER | before
MessageBox: Question | Install $TITLE$ now? | 1 | 4 | ANSWER
If: ANSWER | 0 | YES | FALSE
  Terminate with Exit Code: 42
End
If: ANSWER | 0 | NO | FALSE
  Terminate with Exit Code: 43
End
If: ANSWER | 0 | before | FALSE
  Terminate with Exit Code: 44
End
Terminate with Exit Code: 45'

case "$1" in
  message_box)
    build box "$(source_with "$question")"
    for answer in yes no; do
      start box
      out=$(clicker "|answer-$answer") || fail "clicker: $out"
      finish_run box
      if [ "$answer" = yes ]; then expect_eq "$rc" 42 "Yes reaches the script"; else expect_eq "$rc" 43 "No reaches the script"; fi
    done
    ;;
  silent_message_box)
    build quiet "$(source_with "$question")"
    run quiet /s
    expect_eq "$rc" 44 "a silent run shows no box and leaves the result as it was"
    ;;
  balloon)
    build balloon "$(source_with 'MessageBalloon: Setup of $TITLE$ | Ready to install | 1 | 3
Terminate with Exit Code: 42')"
    run balloon
    expect_eq "$rc" 42 "a balloon does not wait"
    run balloon /s
    expect_eq "$rc" 42 "a silent balloon shows nothing"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
