#!/usr/bin/env bash
# The wizard under Wine: setups built from the standard pages are started with
# their windows on screen (not silent), and the test driver walks the pages like
# a user. Each setup's script checks the variables the pages wrote and ends with
# an exit code that tells what it saw. Screenshots of the pages are kept in
# $QM_ARTIFACTS/screenshots.
source "$(dirname "$0")/lib.sh"

support="$work/support"
mkdir -p "$support"
printf 'UI test licence terms.\r\nYou may install this product on one computer.\r\n' >"$support/license.txt"
printf 'UI test readme.\r\nRead me first.\r\n' >"$support/readme.txt"

# The checks a script makes after its wizard: one exit code per mismatch.
checks() {  # lines of "VARIABLE KIND VALUE CODE"
  local var kind value code
  while read -r var kind value code; do
    [ -n "$var" ] || continue
    printf 'If: %s | %s | %s | TRUE\n  Terminate with Exit Code: %s\nEnd\n' "$var" "$kind" "$value" "$code"
  done
}

install_loop='Set Variable: TARGETDIR | C:\Program Files\UI Test\
Wizard Loop
  Display Dialog: welcome | WIZARD | TRUE
  Display Dialog: license | WIZARD | TRUE
  Display Dialog: readme | WIZARD | TRUE
  Display Dialog: destination | WIZARD | TRUE
  Display Dialog: setuptype | WIZARD | TRUE
  Display Dialog: ready | WIZARD | TRUE
End'

# The example setup of the README, built into $work/example.
build_example() {
  mkdir -p "$work/example"
  "$QM_BUILDER" "$e2e_dir/../../examples/first-setup/setup.qms" -o "$work/example" \
    --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" >/dev/null
}

case "$1" in
  walk_install)
    # Every page forward, with the licence rule, the folder rule and the
    # setup type; the script sees what was chosen.
    build install "$(source_with "$install_loop
$(checks <<'C'
WIZARD 0 NEXT 101
LICENSE 4 TRUE 102
TARGETDIR 0 C:\Apps\UI_Test 103
PERSONALIZED 4 TRUE 104
COMPLETE 4 FALSE 105
C
)
Terminate with Exit Code: 42")" "$support"
    walk install 'wait-dialog welcome.dfm 60
expect-enabled BackButton false
click NextButton
wait-dialog license.dfm
expect-contains LicenseMemo "UI test licence terms."
expect-enabled NextButton false
check AcceptBox
expect-enabled NextButton true
uncheck AcceptBox
expect-enabled NextButton false
check AcceptBox
click NextButton
wait-dialog readme.dfm
expect-contains ReadmeMemo "UI test readme."
click NextButton
wait-dialog destination.dfm
expect-text TargetEdit "C:\Program Files\UI Test\"
type TargetEdit ""
expect-enabled NextButton false
type TargetEdit C:\Apps\UI_Test
expect-enabled NextButton true
click NextButton
wait-dialog setuptype.dfm
expect-checked CompleteRadio true
check CustomRadio
expect-checked CompleteRadio false
click NextButton
wait-dialog ready.dfm
expect-contains SummaryMemo C:\Apps\UI_Test
expect-text NextButton &Install
click NextButton
wait-exit 60'
    expect_eq "$rc" 42 "what the script saw"
    ;;
  back_keeps_values)
    # Back shows every page with what the user entered before.
    build back "$(source_with "$install_loop
$(checks <<'C'
WIZARD 0 NEXT 101
TARGETDIR 0 D:\Kept 102
MINIMUM 4 TRUE 103
COMPLETE 4 FALSE 104
C
)
Terminate with Exit Code: 43")" "$support"
    walk back 'wait-dialog welcome.dfm 60
click NextButton
wait-dialog license.dfm
check AcceptBox
click NextButton
wait-dialog readme.dfm
click NextButton
wait-dialog destination.dfm
type TargetEdit D:\Kept
click NextButton
wait-dialog setuptype.dfm
check MinimumRadio
click BackButton
wait-dialog destination.dfm
expect-text TargetEdit D:\Kept
click BackButton
wait-dialog readme.dfm
click BackButton
wait-dialog license.dfm
expect-checked AcceptBox true
expect-enabled NextButton true
click NextButton
wait-dialog readme.dfm
click NextButton
wait-dialog destination.dfm
click NextButton
wait-dialog setuptype.dfm
expect-checked MinimumRadio true
click NextButton
wait-dialog ready.dfm
click NextButton
wait-exit 60'
    expect_eq "$rc" 43 "what the script saw"
    ;;
  cancel)
    # Cancel asks first; No keeps the page, Yes leaves the wizard with CANCEL.
    build cancel "$(source_with "$install_loop
$(checks <<'C'
WIZARD 0 CANCEL 101
ABORT 4 TRUE 102
C
)
Terminate with Exit Code: 44")" "$support"
    walk cancel 'wait-dialog welcome.dfm 60
click NextButton
wait-dialog license.dfm
click CancelButton
expect-message "Are you sure you want to cancel?"
answer no
expect-dialog license.dfm
expect-enabled CancelButton true
click CancelButton
answer yes
wait-exit 60'
    expect_eq "$rc" 44 "what the script saw"
    ;;
  maintenance)
    build maintenance "$(source_with "Display Dialog: maintenance | CHOICE | TRUE
$(checks <<'C'
CHOICE 0 NEXT 101
REMOVE 4 TRUE 102
MODIFY 4 FALSE 103
REPAIR 4 FALSE 104
C
)
Terminate with Exit Code: 45")" "$support"
    walk maintenance 'wait-dialog maintenance.dfm 60
expect-checked ModifyRadio true
expect-enabled BackButton false
check RemoveRadio
expect-checked ModifyRadio false
click NextButton
wait-exit 60'
    expect_eq "$rc" 45 "what the script saw"
    ;;
  progress)
    # A progress page shown without waiting follows PROGRESS while the script
    # runs on; here the script waits for the user's cancel.
    build progress "$(source_with 'Display Dialog: progress | SHOWN | FALSE
Set Variable: PROGRESSTEXT | Copying files
Set Variable: PROGRESS | 40
While: ABORT | 4 | FALSE | FALSE
Wend
Hide Dialog
Display Dialog: finish | DONE | TRUE
'"$(checks <<'C'
SHOWN 0 NOTMODAL 101
DONE 0 NEXT 102
C
)"'
Terminate with Exit Code: 46')" "$support"
    walk progress 'wait-dialog progress.dfm 60
within 10 expect-value ProgressBar 40
expect-enabled NextButton false
expect-enabled BackButton false
click CancelButton
answer yes
wait-dialog finish.dfm
expect-enabled CancelButton false
click FinishButton
wait-exit 60'
    expect_eq "$rc" 46 "what the script saw"
    ;;
  components)
    # Choosing components in the tree through its menu; a Complete setup skips
    # the page.
    build components "$(source_with 'Define Component: Main Program | TRUE | The program itself.
Define Component: Documentation | TRUE | Manuals and help.
Define Component: Tools | FALSE | Extra tools.
# The results of the Get commands, defined for the compilation pass.
Set Variable: DOC |
Set Variable: TOOLS |
Wizard Loop
  Display Dialog: setuptype | WIZARD | TRUE
  Display Dialog: components | WIZARD | TRUE | PERSONALIZED | | FALSE
  Display Dialog: ready | WIZARD | TRUE
End
Get Component State: Documentation | DOC
Get Component State: Tools | TOOLS
'"$(checks <<'C'
WIZARD 0 NEXT 101
DOC 4 FALSE 102
TOOLS 4 TRUE 103
COMPLETE 4 TRUE 104
C
)"'
Terminate with Exit Code: 47')" "$support"
    walk components 'wait-dialog setuptype.dfm 60
check CustomRadio
click NextButton
wait-dialog components.dfm
expect-items ComponentTree "Main Program|Documentation|Tools"
select ComponentTree Documentation
within 5 expect-contains DescriptionLabel "Manuals and help."
key ComponentTree APPS
menu "Entire feature will be &unavailable"
select ComponentTree Tools
key ComponentTree APPS
menu "&Entire feature will be installed on local hard drive"
click NextButton
wait-dialog ready.dfm
click BackButton
wait-dialog components.dfm
click BackButton
wait-dialog setuptype.dfm
check CompleteRadio
click NextButton
wait-dialog ready.dfm
click NextButton
wait-exit 60'
    expect_eq "$rc" 47 "what the script saw"
    ;;
  screenshots)
    # Every standard page on screen, kept as a picture.
    build pages "$(source_with "Define Component: Main Program | TRUE | The program itself.
Define Component: Documentation | TRUE | Manuals and help.
Set Variable: TARGETDIR | C:\\Program Files\\UI Test\\
Wizard Loop
  Display Dialog: welcome | WIZARD | TRUE
  Display Dialog: license | WIZARD | TRUE
  Display Dialog: readme | WIZARD | TRUE
  Display Dialog: destination | WIZARD | TRUE
  Display Dialog: setuptype | WIZARD | TRUE
  Display Dialog: components | WIZARD | TRUE
  Display Dialog: ready | WIZARD | TRUE
End
Display Dialog: progress | | FALSE
Set Variable: PROGRESSTEXT | Copying files
Set Variable: PROGRESS | 60
While: ABORT | 4 | FALSE | FALSE
Wend
Hide Dialog
Display Dialog: maintenance | R | TRUE
Display Dialog: finish | R | TRUE
Terminate with Exit Code: 48")" "$support"
    steps=''
    for page in welcome license readme destination setuptype components ready; do
      [ "$page" = license ] && steps+="wait-dialog license.dfm
check AcceptBox
"
      steps+="wait-dialog $page.dfm 60
screenshot $shots/$page.png
click NextButton
"
    done
    walk pages "${steps}wait-dialog progress.dfm 60
within 10 expect-value ProgressBar 60
screenshot $shots/progress.png
click CancelButton
answer yes
wait-dialog maintenance.dfm 60
screenshot $shots/maintenance.png
click NextButton
wait-dialog finish.dfm 60
screenshot $shots/finish.png
click FinishButton
wait-exit 60"
    expect_eq "$rc" 48 "exit code after every page"
    for page in welcome license readme destination setuptype components ready progress maintenance finish; do
      [ -s "$artifacts/screenshots/$page.png" ] || fail "no screenshot of $page"
    done
    ;;
  keyboard)
    # Every standard page used with the keyboard alone (real key presses):
    # Tab and Shift+Tab in tab order, Enter for the default or the focused
    # button, Esc for Cancel, Alt with a letter, the arrow keys in radio groups.
    build keys "$(source_with 'Define Component: Main Program | TRUE | The program itself.
Define Component: Documentation | TRUE | Manuals and help.
Set Variable: DOC |
Set Variable: LICENSE | FALSE
Set Variable: TARGETDIR | C:\Program Files\UI Test\
Wizard Loop
  Display Dialog: welcome | WIZARD | TRUE
  Display Dialog: license | WIZARD | TRUE
  Display Dialog: readme | WIZARD | TRUE
  Display Dialog: destination | WIZARD | TRUE
  Display Dialog: setuptype | WIZARD | TRUE
  Display Dialog: components | WIZARD | TRUE | PERSONALIZED | | FALSE
  Display Dialog: ready | WIZARD | TRUE
End
Get Component State: Documentation | DOC
Display Dialog: progress | | FALSE
Set Variable: PROGRESS | 30
While: ABORT | 4 | FALSE | FALSE
Wend
Hide Dialog
Display Dialog: maintenance | CHOICE | TRUE
Display Dialog: finish | DONE | TRUE
'"$(checks <<'C'
WIZARD 0 NEXT 101
LICENSE 4 TRUE 102
TARGETDIR 0 C:\Keys\Target 103
PERSONALIZED 4 TRUE 104
DOC 4 FALSE 105
CHOICE 0 NEXT 107
REPAIR 4 TRUE 108
MODIFY 4 FALSE 109
DONE 0 NEXT 110
C
)"'
Terminate with Exit Code: 49')" "$support"
    walk keys 'wait-dialog welcome.dfm 60
expect-focus NextButton
press TAB
expect-focus CancelButton
press SHIFT+TAB
expect-focus NextButton
press ENTER
wait-dialog license.dfm
expect-focus LicenseMemo
press TAB
expect-focus AcceptBox
press SPACE
expect-checked AcceptBox true
expect-enabled NextButton true
press TAB
expect-focus BackButton
press TAB
expect-focus NextButton
press TAB
expect-focus CancelButton
press TAB
expect-focus LicenseMemo
press SHIFT+TAB
expect-focus CancelButton
press SHIFT+TAB
press SHIFT+TAB
press SHIFT+TAB
expect-focus AcceptBox
press SHIFT+TAB
expect-focus LicenseMemo
press ESCAPE
expect-message "Are you sure you want to cancel?"
press ENTER
within 10 expect-enabled CancelButton true
expect-dialog license.dfm
press ALT+N
wait-dialog readme.dfm
expect-focus ReadmeMemo
press ENTER
wait-dialog destination.dfm
expect-focus TargetEdit
type-keys C:\Keys\Target
expect-text TargetEdit C:\Keys\Target
press TAB
expect-focus BrowseButton
press SHIFT+TAB
expect-focus TargetEdit
press ALT+N
wait-dialog setuptype.dfm
expect-focus CompleteRadio
press DOWN
expect-focus MinimumRadio
expect-checked MinimumRadio true
press DOWN
expect-checked CustomRadio true
expect-checked CompleteRadio false
press TAB
expect-focus BackButton
press SHIFT+TAB
expect-focus CustomRadio
press ENTER
wait-dialog components.dfm
expect-focus ComponentTree
press DOWN
within 5 expect-contains DescriptionLabel "Manuals and help."
press APPS
press U
press ENTER
wait-dialog ready.dfm
expect-focus SummaryMemo
press ALT+B
wait-dialog components.dfm
press ALT+N
wait-dialog ready.dfm
press ALT+I
wait-dialog progress.dfm 60
press ESCAPE
expect-message "Are you sure you want to cancel?"
press Y
wait-dialog maintenance.dfm 60
expect-focus ModifyRadio
press DOWN
expect-checked RepairRadio true
expect-focus RepairRadio
press ENTER
wait-dialog finish.dfm 60
expect-focus FinishButton
press ENTER
wait-exit 60'
    expect_eq "$rc" 49 "what the script saw"
    ;;
  example_silent)
    # The example of the README runs silent: its wizard walks forward unseen.
    build_example
    run example /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 0 "exit code of the example"
    expect_contains "$trace" "<Dialogs>" "dialogs preloaded"
    # Removed again silently, as its uninstall entry's command line does.
    run example /s REMOVE=TRUE MODIFY=FALSE
    expect_eq "$rc" 0 "exit code of the example's removal"
    [ -e "$WINEPREFIX/drive_c/Program Files (x86)/Quillmere Samples" ] && fail "the example's files are still there"
    ;;
  example_walk)
    # The example on screen, walked to its end like a user would.
    build_example
    walk example 'wait-dialog welcome.dfm 60
click NextButton
wait-dialog license.dfm
check AcceptBox
click NextButton
wait-dialog readme.dfm
click NextButton
wait-dialog destination.dfm
type TargetEdit "C:\First Setup"
click NextButton
wait-dialog ready.dfm
expect-contains SummaryMemo "C:\First Setup"
click NextButton
wait-dialog finish.dfm 60
click FinishButton
wait-exit 60'
    expect_eq "$rc" 0 "exit code of the example"
    # The installed product's cached setup, started as the list of installed
    # programs starts it, shows the maintenance page; Remove takes the product away.
    cached='C:\ProgramData\{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\setup.exe'
    mkdir -p "$work/maintenance"
    printf '%s\n' "start $cached" 'wait-dialog maintenance.dfm 60
check RemoveRadio
click NextButton
expect-message "Quillmere First Setup was removed from your computer."
answer ok
wait-exit 60' >"$work/maintenance/walk.txt"
    (cd "$work/maintenance" && timeout 240 wine "$QM_BIN/uidriver.exe" --failure-screenshot "$shots/failure-maintenance-remove.png" \
      -f walk.txt </dev/null >driver.out 2>driver.err) || fail "the driver stopped: $(tr -d '\r' <"$work/maintenance/driver.err")"
    expect_eq "$(tr -d '\r' <"$work/maintenance/driver.out" | sed -n 's/^exit=//p')" 0 "exit code of the removal"
    [ -e "$WINEPREFIX/drive_c/First Setup" ] && fail "the walked install's folder is still there"
    ;;
  new_project_walk)
    # A project made by quillbuild new, built by the installed tool chain, walked
    # on screen to its end.
    install_toolchain "$work/prefix"
    (cd "$work" && "$work/prefix/bin/quillbuild" -q new demo && "$work/prefix/bin/quillbuild" -q demo/setup.qms -o demo-out) ||
      fail "the new project did not build"
    walk demo-out 'wait-dialog welcome.dfm 60
click NextButton
wait-dialog license.dfm
check AcceptBox
click NextButton
wait-dialog readme.dfm
expect-contains ReadmeMemo "About demo."
click NextButton
wait-dialog destination.dfm
expect-contains TargetEdit "My Company\demo"
click NextButton
wait-dialog ready.dfm
click NextButton
wait-dialog finish.dfm 60
click FinishButton
wait-exit 60'
    expect_eq "$rc" 0 "exit code of the new project's setup"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
