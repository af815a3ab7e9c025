#!/usr/bin/env bash
# Languages under Wine. The user's Windows language comes from the locale Wine is
# started in (LC_ALL=de_DE.UTF-8 makes it German). The translated example setup
# offers English, German and French: its language dialog preselects the user's
# language, its pages and message boxes speak the one chosen, and a maintenance
# run speaks the language the product was installed in. Screenshots of the pages
# in each language are kept in $QM_ARTIFACTS/screenshots.
source "$(dirname "$0")/lib.sh"

example_product='{3BC436F1-60C8-4A57-874C-798D7CA90F6A}'
example_revision='{1C958C97-E048-4B89-A20F-5F791BE8CA6D}'

build_example() {  # NAME
  mkdir -p "$work/$1"
  "$QM_BUILDER" "$e2e_dir/../../examples/translated-setup/setup.qms" -o "$work/$1" \
    --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" >/dev/null || fail "the translated example did not build"
}

# The language dialog's steps: it shows, in the user's language, with the
# expected language preselected; the user chooses one and clicks OK.
dialog_steps() {  # PRESELECTED CHOICE PICTURE
  printf '%s\n' "wait-dialog SetLanguage 60" "expect-value LangCombo $1" "expect-text BitBtn2 &Abbrechen" \
    "screenshot $shots/$3" "select LangCombo $2" "click BitBtn1"
}

# The example's pages walked forward with a picture of each, checking texts of
# the chosen language: the Next button, the setup type's first choice, the
# licence file of that language and the message box at the end.
example_steps() {  # LANGUAGE NEXT COMPLETE LICENCE MESSAGE
  cat <<STEPS
wait-dialog welcome.dfm 60
expect-text NextButton "$2"
screenshot $shots/$1-welcome.png
click NextButton
wait-dialog license.dfm
expect-contains LicenseMemo "$4"
check AcceptBox
screenshot $shots/$1-license.png
click NextButton
wait-dialog destination.dfm
screenshot $shots/$1-destination.png
click NextButton
wait-dialog setuptype.dfm
expect-text CompleteRadio "$3"
screenshot $shots/$1-setuptype.png
click NextButton
wait-dialog ready.dfm
screenshot $shots/$1-ready.png
click NextButton
expect-message "$5"
screenshot $shots/$1-message.png screen
answer ok
wait-dialog finish.dfm 60
screenshot $shots/$1-finish.png
click FinishButton
wait-exit 60
STEPS
}

# A setup of its own with German and French translations; the script's checks
# compare with the values the command line gives.
translated_source() {  # SCRIPT
  source_with "$1" '
language selection = yes
[translation German]
Hello = Hallo
[translation French]
Hello = Bonjour'
}

# The locale of the Wine programs this test starts. The host need not have it:
# Wine takes the language from the name alone (the shell's complaint is dropped).
user_locale() { export LC_ALL=$1 2>/dev/null; }

case "$1" in
  german_locale)
    # On a German Windows the dialog, in German itself, preselects German; OK
    # gives German pages and messages.
    user_locale de_DE.UTF-8
    build_example german
    walk german "$(dialog_steps German German language-dialog-de.png)
$(example_steps German '&Weiter >' '&Vollständig' 'Sie dürfen dieses Produkt' \
      'Die Dateien sind an ihrem Platz. Quillmere Translated Setup ist einsatzbereit.')"
    expect_eq "$rc" 0 "exit code of the German walk"
    ;;
  french_choice)
    # The user picks French on a German Windows. The maintenance run that follows
    # (the product registered as the native engine installs it) shows no dialog
    # and speaks French again: the language kept in the installer cache.
    user_locale de_DE.UTF-8
    base_win='C:\qm-languages-cache'
    base=$(winepath -u "$base_win" 2>/dev/null)
    ident_key="HKCU\\Software\\Tavroluna\\Quillmere\\Ident.Cache\\$example_product"
    trap 'wine reg delete "$ident_key" /f >/dev/null 2>&1; rm -rf "$work" "$base"' EXIT
    rm -rf "$base"
    build_example french
    walk french "$(dialog_steps German French language-dialog-choice.png)
$(example_steps French '&Suivant >' '&Complète' 'Vous pouvez installer' "Les fichiers sont en place. Quillmere Translated Setup est prêt à l'emploi.")" "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 0 "exit code of the French walk"
    expect_eq "$(head -n1 "$base/$example_revision/setup.lan" 2>/dev/null | tr -d '\r')" French "the cached language"

    wine reg add "$ident_key" /ve /d "$base_win\\$example_revision" /f >/dev/null 2>&1
    for suffix in elements data weight bitness; do : >"$base/$example_revision/$example_product.native.$suffix.log"; done
    walk french 'wait-dialog maintenance.dfm 60
expect-text NextButton "&Suivant >"
expect-text RemoveRadio "&Supprimer"
screenshot '"$shots"'/French-maintenance.png
click CancelButton
expect-message "vraiment annuler"
answer yes
wait-exit 60' "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 1602 "the maintenance run, cancelled"
    ;;
  dialog_cancel)
    # Cancelling the language dialog ends the setup before its first command.
    user_locale de_DE.UTF-8
    build cancel "$(translated_source 'Terminate with Exit Code: 9
Localization Variable: GREETING | Hello')"
    walk cancel 'wait-dialog SetLanguage 60
click BitBtn2
wait-exit 60'
    expect_eq "$rc" 0 "exit code after the dialog was cancelled"
    ;;
  silent_choice)
    # A silent run takes the user's language; LANGUAGE on the command line wins;
    # a language the setup lacks, or a path, loads nothing (a silent run keeps the
    # command line's value, as it keeps every one); the script may switch
    # languages between commands.
    user_locale fr_FR.UTF-8
    script="$(with_checks <<'SCRIPT'
Set Variable: EXPECTED |
Set Variable: EXPECTEDTEXT |
Set Variable: SWITCH |
Localization Variable: GREETING | Hello
CHECK: LANGUAGE | 0 | $EXPECTED$ | 21
CHECK: GREETING | 0 | $EXPECTEDTEXT$ | 22
If: SWITCH | 0 | TRUE | FALSE
  Set Variable: LANGUAGE | Spanish
  Set Variable: AFTER | $LANGUAGE$
CHECK: AFTER | 0 |  | 23
  Set Variable: LANGUAGE | German
  Localization Variable: LATER | Hello
CHECK: LATER | 0 | Hallo | 24
End
SCRIPT
)
Terminate with Exit Code: $passed"
    build silent "$(translated_source "$script")"
    run silent /s EXPECTED=French EXPECTEDTEXT=Bonjour SWITCH=TRUE
    expect_eq "$rc" "$passed" "the user's language, French, then others"
    run silent /s LANGUAGE=German EXPECTED=German EXPECTEDTEXT=Hallo
    expect_eq "$rc" "$passed" "LANGUAGE on the command line"
    run silent /s 'LANGUAGE=..\..\evil' 'EXPECTED=..\..\evil' EXPECTEDTEXT=Hello
    expect_eq "$rc" "$passed" "a LANGUAGE that names a path"
    ;;
  startup_texts)
    # Start-up speaks the user's language before it knows the script: the table
    # appended to zyr.lib. A missing resource archive is reported in German.
    user_locale de_DE.UTF-8
    build startup "$(translated_source 'Localization Variable: GREETING | Hello')"
    rm "$work/startup/setup.res"
    walk startup 'expect-message "Setup-Ressource nicht gefunden"
answer ok
wait-exit 60'
    expect_eq "$rc" 14 "exit code without the resource archive"
    ;;
esac
finish
