#!/usr/bin/env bash
# The wizard in a real setup under Wine: a wizard loop of pages built from
# designs in the support folder, walked silently and, with wizard_clicker
# playing the user, on screen. The scripts check the variables the pages wrote
# and end with their own exit codes.
source "$(dirname "$0")/lib.sh"

support="$work/support"
mkdir -p "$support"

# page NAME CAPTION CONTROLS [RULES]: writes NAME.dfm with Back, Next and
# Cancel buttons and its rules file.
page() {
  cat >"$support/$1.dfm" <<DFM
object $1: T$1
  BorderStyle = bsDialog
  Caption = '$2'
  ClientHeight = 300
  ClientWidth = 420
  PixelsPerInch = 96
$3
  object BackButton: TButton
    Left = 170
    Top = 266
    Width = 75
    Height = 23
    Caption = '< &Back'
    Tag = 2
    TabOrder = 90
  end
  object NextButton: TButton
    Left = 250
    Top = 266
    Width = 75
    Height = 23
    Caption = '&Next >'
    Default = True
    Tag = 1
    TabOrder = 91
  end
  object CancelButton: TButton
    Left = 335
    Top = 266
    Width = 75
    Height = 23
    Caption = 'Cancel'
    Tag = 3
    TabOrder = 92
  end
end
DFM
  printf '%s' "${4:-}" >"$support/$1.dfm.zyrf"
}

page welcome 'Welcome to $TITLE$' "  object Intro: TLabel
    Left = 8
    Top = 8
    Width = 400
    Height = 40
    Caption = 'This wizard installs \$TITLE\$ \$VERSION\$.'
  end"
page folder 'Destination' "  object FolderEdit: TEdit
    Left = 8
    Top = 40
    Width = 300
    Height = 21
    Hint = 'TARGETDIR'
    Tag = 2
    TabOrder = 0
  end"
page licence 'Licence' "  object AcceptBox: TRzCheckBox
    Left = 8
    Top = 40
    Width = 300
    Height = 17
    Caption = 'I accept'
    Hint = 'LICENSE'
    TabOrder = 0
  end" $'IF (AcceptBox.Checked = True)  THEN  NextButton.Enabled := True;\r\nIF (AcceptBox.Checked = False)  THEN  NextButton.Enabled := False;\r\n'

# Display Dialog is given all its six parameters: the engine reads a
# parameter that a command lacks from the lines of the command after it.
wizard='Set Variable: LICENSE | FALSE
Wizard Loop
  Display Dialog: welcome | WIZARD | TRUE | | |
  Display Dialog: folder | WIZARD | TRUE | | |
  Display Dialog: licence | WIZARD | TRUE | | |
End'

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

case "$1" in
  silent_wizard)
    # Silent: every page says Next at once; a page whose condition says skip
    # leaves the result alone.
    build silent "$(source_with "$wizard
If: WIZARD | 0 | NEXT | TRUE
  Terminate with Exit Code: 101
End
Set Variable: WIZARD | before
Display Dialog: welcome | WIZARD | TRUE | PERSONALIZED | | FALSE
If: WIZARD | 0 | before | TRUE
  Terminate with Exit Code: 102
End
Display Dialog: welcome | WIZARD | FALSE | | |
If: WIZARD | 0 | NEXT | TRUE
  Terminate with Exit Code: 103
End
Terminate with Exit Code: 42")" "$support"
    temp=$(wine_temp)
    rm -rf "$temp"/zyr[0-9]*
    run silent /s
    expect_eq "$rc" 42 "a silent wizard walks forward"
    # The pages ran in the support folder; the run must not stay there, or the
    # folder could not be removed at its end.
    ls -d "$temp"/zyr[0-9]* >/dev/null 2>&1 && fail "the support folder was left behind"
    ;;
  missing_rules)
    rm "$support/licence.dfm.zyrf"
    build norules "$(source_with "$wizard")" "$support"
    run norules /s
    expect_eq "$rc" 11 "a design without its rules file cannot be preloaded"
    ;;
  interactive_wizard)
    # Next, typing a folder, Back, the licence rule, and the values reaching
    # the script.
    build shown "$(source_with "$wizard
If: WIZARD | 0 | NEXT | TRUE
  Terminate with Exit Code: 101
End
If: TARGETDIR | 0 | D:\\Apps\\Widgets | TRUE
  Terminate with Exit Code: 102
End
If: LICENSE | 0 | TRUE | TRUE
  Terminate with Exit Code: 103
End
Terminate with Exit Code: 42")" "$support"
    start shown
    out=$(clicker 'welcome.dfm|text|Intro|This wizard installs E2E Test 2.1.' \
      'welcome.dfm|click|NextButton' \
      'folder.dfm|type|FolderEdit|D:\Apps\Widgets' \
      'folder.dfm|text|FolderEdit|D:\Apps\Widgets' \
      'folder.dfm|click|NextButton' \
      'licence.dfm|disabled|NextButton' \
      'licence.dfm|click|BackButton' \
      'folder.dfm|text|FolderEdit|D:\Apps\Widgets' \
      'folder.dfm|click|NextButton' \
      'licence.dfm|click|AcceptBox' \
      'licence.dfm|enabled|NextButton' \
      'licence.dfm|click|NextButton') || fail "clicker: $out"
    finish_run shown
    expect_eq "$rc" 42 "the wizard's values reach the script"
    ;;
  component_page)
    # A component tree page shows the store: the first node's description and
    # the selection's total size.
    page features 'Features' "  object Tree: TTreeView
    Left = 8
    Top = 8
    Width = 200
    Height = 200
    Tag = 1
    TabOrder = 0
  end
  object About: TStaticText
    Left = 220
    Top = 8
    Width = 190
    Height = 40
    Tag = 2
    TabOrder = 1
  end
  object Total: TStaticText
    Left = 220
    Top = 60
    Width = 190
    Height = 17
    Tag = 4
    TabOrder = 2
  end"
    build comps "$(source_with 'Define Component: Program | TRUE | The main program
Set Component Space: Program | 1572864
Define Component: Program\Help | FALSE | Help files
Display Dialog: features | WIZARD | TRUE | | |
Terminate with Exit Code: 42')" "$support"
    start comps
    out=$(clicker 'features.dfm|text|About|The main program' 'features.dfm|text|Total|1,536 KB' \
      'features.dfm|click|NextButton') || fail "clicker: $out"
    finish_run comps
    expect_eq "$rc" 42 "the component page ends normally"
    ;;
  cancel)
    build cancel "$(source_with "$wizard
If: WIZARD | 0 | CANCEL | TRUE
  Terminate with Exit Code: 101
End
If: ABORT | 0 | TRUE | TRUE
  Terminate with Exit Code: 102
End
Terminate with Exit Code: 42")" "$support"
    start cancel
    out=$(clicker 'welcome.dfm|click|NextButton' 'folder.dfm|click|CancelButton' '|answer-no' \
      'folder.dfm|click|CancelButton' '|answer-yes') || fail "clicker: $out"
    finish_run cancel
    expect_eq "$rc" 42 "Cancel asks, then leaves the wizard with CANCEL"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
