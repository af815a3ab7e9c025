#!/usr/bin/env bash
# The wizard test driver against a small wizard of its own (fake_wizard.exe),
# under Wine: every case drives the wizard and checks what the driver reported,
# the wizard's exit code and what the wizard recorded the user chose.
# Needs: QM_BIN (folder with uidriver.exe and fake_wizard.exe), a display.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-uidriver.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fake="Z:$QM_BIN/fake_wizard.exe"

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # actual expected what
  if [ "$1" != "$2" ]; then fail "$3: expected [$2], got [$1]"; fi
}

expect_contains() {  # text fragment what
  case "$1" in *"$2"*) ;; *) fail "$3: [$2] not found in [$1]" ;; esac
}

# drive SCRIPT_TEXT [OPTIONS...]: runs the driver on the script; sets status,
# out (standard output) and err (standard error), without carriage returns.
drive() {
  printf '%s\n' "$1" >script.txt
  shift
  rm -f results.txt
  status=0
  timeout 150 wine "$QM_BIN/uidriver.exe" "$@" -f script.txt >out.txt 2>err.txt </dev/null || status=$?
  out=$(tr -d '\r' <out.txt)
  err=$(tr -d '\r' <err.txt)
}

results() { tr -d '\r' <results.txt 2>/dev/null || true; }

case "$1" in
  walk)
    # Every kind of control, Back and Next, a context menu chosen both by its
    # item's text and by its mnemonic, and a value that needs time to arrive.
    drive "start $fake results.txt
wait-dialog welcome.dfm 60
expect-enabled BackButton false
expect-text TitleLabel \"Welcome to the Fake Wizard\"
expect-contains TitleLabel \"Fake Wizard\"
click NextButton
wait-dialog license.dfm
expect-enabled NextButton false
check AcceptBox
expect-checked AcceptBox true
expect-enabled NextButton true
click NextButton
wait-dialog options.dfm
expect-text TargetEdit \"C:\\Program Files\\Fake\"
type TargetEdit \"C:\\Other Place\\App\"
select TypeCombo Custom
expect-value TypeCombo Custom
expect-items TypeCombo Typical|Complete|Custom
select FeatureList Help
select FeatureList samples
expect-value FeatureList Help|Samples
expect-items ComponentTree Program|Program\\Help|Tools
select ComponentTree Program\\Help
expect-value ComponentTree Program\\Help
key ComponentTree APPS
menu \"Entire feature will be &unavailable\"
select ComponentTree Tools
key ComponentTree APPS
menu \"Will be &installed\"
within 10 expect-value ProgressBar 100
click BackButton
wait-dialog license.dfm
expect-checked AcceptBox true
click NextButton
wait-dialog options.dfm
expect-text TargetEdit \"C:\\Other Place\\App\"
click NextButton
wait-dialog finish.dfm
click FinishButton
wait-exit"
    expect_eq "$status" 0 "driver status ($err)"
    expect_eq "$out" "exit=0" "exit code printed"
    expect_eq "$(results)" "FEATURES=Help,Samples
LICENSE=TRUE
MENU:Help=unavailable
MENU:Tools=installed
SHOWN=welcome.dfm,license.dfm,options.dfm,license.dfm,options.dfm,finish.dfm
TARGETDIR=C:\\Other Place\\App
TREE=Tools
TYPE=Custom" "what the wizard recorded"
    ;;
  enter_and_real_input)
    # Enter presses the default button; real mouse input does not reach a
    # disabled button but does reach an enabled one.
    drive "start $fake results.txt
wait-dialog welcome.dfm 60
enter
wait-dialog license.dfm
click-input NextButton
sleep 0.5
expect-dialog license.dfm
click-input AcceptBox
expect-checked AcceptBox true
click-input NextButton
wait-dialog options.dfm
click NextButton
wait-dialog finish.dfm
enter
expect-exit 0"
    expect_eq "$status" 0 "driver status ($err)"
    expect_contains "$(results)" "SHOWN=welcome.dfm,license.dfm,options.dfm,finish.dfm" "pages shown"
    ;;
  keys)
    # Real key presses: Tab and Shift+Tab move the focus, typed text replaces
    # what a keyboard-selected edit holds, and Alt with a letter presses its
    # button.
    drive "start $fake results.txt
wait-dialog welcome.dfm 60
press ENTER
wait-dialog license.dfm
click AcceptBox
click NextButton
wait-dialog options.dfm
expect-focus NextButton
press SHIFT+TAB
expect-focus BackButton
press SHIFT+TAB
expect-focus ComponentTree
press SHIFT+TAB
press SHIFT+TAB
press SHIFT+TAB
expect-focus TargetEdit
type-keys \"D:\\Keyed In\"
expect-text TargetEdit \"D:\\Keyed In\"
press TAB
expect-focus TypeCombo
press ALT+N
wait-dialog finish.dfm
press ENTER
expect-exit 0"
    expect_eq "$status" 0 "driver status ($err)"
    expect_contains "$(results)" "TARGETDIR=D:\\Keyed In" "what was typed"
    ;;
  cancel)
    # Cancel asks first: No keeps the page, Yes ends the wizard; the exit code
    # comes through whole (the Unix side of Wine sees only its low byte).
    drive "start $fake results.txt
wait-dialog welcome.dfm 60
click CancelButton
expect-message \"Are you sure you want to cancel?\"
answer no
expect-dialog welcome.dfm
click NextButton
wait-dialog license.dfm
click CancelButton
answer yes
expect-exit 1602"
    expect_eq "$status" 0 "driver status ($err)"
    expect_contains "$(results)" "SHOWN=welcome.dfm,license.dfm" "pages shown"
    ;;
  overlap)
    # A wizard that shows its next page before it hides the last one loses a
    # click made while both are on screen: wait-dialog returns only once the
    # page change has ended, so no step of this walk is lost.
    drive "start $fake results.txt overlap
wait-dialog welcome.dfm 60
click NextButton
wait-dialog license.dfm
check AcceptBox
click NextButton
wait-dialog options.dfm
click BackButton
wait-dialog license.dfm
expect-enabled NextButton true
click NextButton
wait-dialog options.dfm
click NextButton
wait-dialog finish.dfm
click FinishButton
expect-exit 0"
    expect_eq "$status" 0 "driver status ($err)"
    expect_contains "$(results)" "SHOWN=welcome.dfm,license.dfm,options.dfm,license.dfm,options.dfm,finish.dfm" \
      "pages shown"
    ;;
  failures)
    # A failing step stops the script with status 1 and a message that says
    # what went wrong, and ends the program the script started; a script that
    # cannot run at all is refused with status 2 before anything starts.
    welcome="start $fake results.txt
wait-dialog welcome.dfm 60"
    while IFS='|' read -r expected_status steps message; do
      drive "$welcome
$(printf '%b' "$steps")"
      expect_eq "$status" "$expected_status" "status of [$steps] ($err)"
      expect_contains "$err" "$message" "message of [$steps]"
      if [ "$expected_status" = 1 ]; then
        expect_contains "$err" "ended the started program" "[$steps] leaves no wizard behind"
      fi
    done <<'CASES'
1|wait-dialog license.dfm 1|dialog license.dfm was not shown within the time (shown: welcome.dfm)
1|click NextButton\nwait-dialog license.dfm\nclick NextButton|cannot click: the control is disabled
1|click NoSuchButton|has no control named NoSuchButton (controls: BackButton, CancelButton, NextButton, TitleLabel)
1|expect-enabled NextButton false|NextButton is enabled
1|expect-text TitleLabel Hello|TitleLabel shows "Welcome to the Fake Wizard"
1|expect-contains TitleLabel wizard|TitleLabel shows "Welcome to the Fake Wizard"
1|type TitleLabel text|cannot type into a static text
1|click TitleLabel|cannot click a static text
1|click NextButton\nwait-dialog license.dfm\ncheck AcceptBox\nclick NextButton\nwait-dialog options.dfm\nselect TypeCombo Deluxe|no item "Deluxe" (items: Typical|Complete|Custom)
1|click NextButton\nwait-dialog license.dfm\ncheck AcceptBox\nclick NextButton\nwait-dialog options.dfm\nwithin 0.5 expect-value ProgressBar 101|(still after 0.5 s)
1|answer yes 1|no message box was shown
1|menu &Open 1|no menu was shown
1|expect-exit 0 1|the program is still running
2|clik NextButton|script.txt:3: unknown command "clik"
2|wait-dialog license.dfm soon|"soon" is not a number of seconds
CASES
    # A program that ends before its dialog appears is reported at once.
    drive "start Z:$QM_BIN/e2e_runner.exe
wait-dialog welcome.dfm 60"
    expect_eq "$status" 1 "status when the program ends early"
    expect_contains "$err" "the program ended (exit code 2) before dialog welcome.dfm was shown" "early end"
    # On failure the screen is saved when asked.
    drive "$welcome
expect-dialog finish.dfm" --failure-screenshot "Z:$work/failure.png"
    expect_contains "$err" "dialog finish.dfm is not shown (shown: welcome.dfm)" "expect-dialog"
    [ -s failure.png ] || fail "no failure screenshot"
    ;;
  screenshot)
    # The dialog alone and the whole screen, as PNG files with content.
    drive "start $fake results.txt
wait-dialog welcome.dfm 60
screenshot Z:$work/welcome.png
screenshot Z:$work/screen.png screen
click CancelButton
answer yes
expect-exit 1602"
    expect_eq "$status" 0 "driver status ($err)"
    for shot in welcome screen; do
      [ -s "$shot.png" ] || { fail "no $shot.png"; continue; }
      expect_eq "$(head -c 8 "$shot.png" | od -An -tx1 | tr -d ' \n')" "89504e470d0a1a0a" "$shot.png is a PNG"
    done
    if [ -s welcome.png ] && [ -s screen.png ]; then
      size=$(identify -format '%w %h' welcome.png)
      read -r w h <<<"$size"
      [ "$w" -ge 500 ] && [ "$w" -lt 540 ] && [ "$h" -ge 360 ] && [ "$h" -lt 420 ] ||
        fail "the dialog's picture is $size, not a 500 x 360 page with its frame"
      expect_eq "$(identify -format '%w %h' screen.png)" "1024 768" "screen picture size"
      [ "$(identify -format '%k' welcome.png)" -gt 4 ] || fail "the dialog's picture has (almost) no content"
    fi
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "PASS"
