#!/usr/bin/env bash
# Components and the installer cache under Wine: a setup saves its components and
# persisted variables into the data file when it ends, and the next run reads them
# back; the cache folder is hidden, cached sources are pruned, and a setup without a
# revision code for its cache leaves the cache base alone.
source "$(dirname "$0")/lib.sh"

revision='{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}'
base_win='C:\qm-e2e-components'
base="$WINEPREFIX/drive_c/qm-e2e-components"
data="$base/$revision/setup.dat"
rm -rf "$base"
trap 'rm -rf "$work" "$base"' EXIT

# Whether Windows sees a file or folder as hidden.
is_hidden() {
  local attributes
  attributes=$(wine cmd /c attrib "$1" 2>/dev/null | tr -d '\r' | head -1)
  [[ "${attributes%%[A-Za-z]:\\*}" == *H* ]]
}

# The lines of the data file, CR LF ends checked and removed.
data_lines() {
  if grep -q $'[^\r]$' "$1" 2>/dev/null; then fail "a line of $1 does not end with CR LF"; fi
  tr -d '\r' <"$1"
}

# The first run defines components and persists variables; the second finds them
# (through the data file the bootstrap reads) and checks them.
round_trip_script='
# The results of the Get commands, defined for the compilation pass.
Set Variable: P |
Set Variable: H |
Set Variable: T |
Set Variable: TSIZE |
Set Variable: TOTAL |
If: COLOR | 0 | blue | FALSE
  Get Component State: Program | P
  Get Component State: Program\Help | H
  Get Component State: Tools | T
  Get Component Space: Tools | TSIZE
  Get Component Space: | TOTAL
  If: P | 0 | TRUE | TRUE
    Terminate with Exit Code: 21
  End
  If: H | 0 | FALSE | TRUE
    Terminate with Exit Code: 22
  End
  If: T | 0 | FALSE | TRUE
    Terminate with Exit Code: 23
  End
  If: TSIZE | 0 | 4096 | TRUE
    Terminate with Exit Code: 24
  End
  If: TOTAL | 0 | 2097152 | TRUE
    Terminate with Exit Code: 25
  End
  If: TARGETDIR | 0 | C:\QM Target\ | TRUE
    Terminate with Exit Code: 26
  End
  If: NOTE | 0 | one$NEWLINE$two | TRUE
    Terminate with Exit Code: 27
  End
  Terminate with Exit Code: 20
End
Set Variable: COLOR$KUVO$KUVO$TRUE | blue
Set Variable: NOTE$KUVO$KUVO$TRUE | one$NEWLINE$two
Set Variable: TARGETDIR | C:\QM Target\
Define Component: Program | TRUE | Main program
Define Component: Program\Help | FALSE | Help files
Define Component: Tools | FALSE |
Set Component Space: Tools | 4096
Set Component Visibility: Program | FALSE
Terminate with Exit Code: 10'

case "$1" in
  round_trip)
    build rt "$(source_with "$round_trip_script" '[components]
Program = 2 MB')"
    run rt /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 10 "first run"
    [ -f "$data" ] || fail "no data file at $data"
    lines=$(data_lines "$data")
    expect_eq "$(echo "$lines" | head -5 | tr '\n' '|')" \
      'KUVO-PREDEF-COMPONENT|Program|Program\Help|Tools|$|' "component list"
    expect_contains "$(echo "$lines" | tr '\n' '|')" '|COLOR|blue|NOTE|one$NEWLINE$two|KUVO64WOW|Win32|OVERRIDECACHE|C:\qm-e2e-components\|NATIVE_ENGINE|FALSE|' "persisted variables and settings"
    [ -e "$data.dat" ] && fail "the temporary file was left behind"
    # The folder did not exist yet when the run marked it; the next run does.
    is_hidden "$base_win\\$revision" && fail "the cache folder was hidden before it existed"

    run rt /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 20 "the second run reads back what the first saved"
    # The second run kept the lists and wrote the rest anew.
    expect_eq "$(data_lines "$data" | head -5 | tr '\n' '|')" \
      'KUVO-PREDEF-COMPONENT|Program|Program\Help|Tools|$|' "component list after the second run"
    is_hidden "$base_win\\$revision" || fail "the cache folder is not hidden"
    ;;
  keeping_mode)
    # Without Apply Changes the end of a run keeps the installed lists of the existing
    # data file and writes only the folders and settings anew.
    build keep "$(source_with '
Set Variable: COLOR$KUVO$KUVO$TRUE | green
Define Component: New | TRUE |
Terminate with Exit Code: 3')"
    mkdir -p "$(dirname "$data")"
    printf '%s\r\n' Installed '$' TRUE '$' '$' '$' '$' Installed 10 '$' 'C:\Old\' TRUE Menu '' \
      COLOR red KUVO64WOW Win32 OVERRIDECACHE '' NATIVE_ENGINE FALSE >"$data"
    run keep /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 3 "run"
    lines=$(data_lines "$data" | tr '\n' '|')
    expect_eq "${lines%%C:\\*}" 'Installed|$|TRUE|$|$|$|$|Installed|10|$|' "the lists are kept"
    expect_contains "$lines" '|COLOR|green|' "the persisted variable is written anew"
    ;;
  default_place)
    # Without OVERRIDECACHE the cache lies in the common application data folder (the
    # test prefix runs as an administrator, so ALLUSERS is TRUE).
    build place "$(source_with '
Set Variable: COLOR$KUVO$KUVO$TRUE | blue
Terminate with Exit Code: 4')"
    cache="$WINEPREFIX/drive_c/ProgramData/$revision"
    rm -rf "$cache"
    run place /s
    expect_eq "$rc" 4 "run"
    [ -f "$cache/setup.dat" ] || fail "no data file in the common application data folder"
    rm -rf "$cache"
    ;;
  no_persisted_variables)
    # Nothing persisted: no data file is written.
    build none "$(source_with 'Define Component: Program | TRUE |')"
    run none /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 0 "run"
    [ -e "$data" ] && fail "a data file was written without persisted variables"
    ;;
  cached_sources)
    # A layout-2 setup built not to keep its sources drops every cached folder but
    # OFFLINE when it ends.
    build src "$(source_with 'Set Variable: COLOR$KUVO$KUVO$TRUE | blue' '[variables]
CACHESOURCES = false')"
    mkdir -p "$base/$revision/OFFLINE/7C567D2E" "$base/$revision/ONLINE/x" "$base/$revision/offline2"
    touch "$base/$revision/OFFLINE/7C567D2E/a.bin" "$base/$revision/ONLINE/x/b.bin" "$base/$revision/keep.txt"
    run src /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 0 "layout 1 run"
    [ -d "$base/$revision/ONLINE" ] || fail "a layout-1 setup pruned the cache"
    build src2 "$(source_with 'Set Variable: COLOR$KUVO$KUVO$TRUE | blue' '[variables]
CACHESOURCES = false
[project]
layout = 2')"
    run src2 /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 0 "layout 2 run"
    [ -f "$base/$revision/OFFLINE/7C567D2E/a.bin" ] || fail "OFFLINE was removed"
    [ -e "$base/$revision/ONLINE" ] && fail "ONLINE was kept"
    [ -e "$base/$revision/offline2" ] && fail "a folder only starting like OFFLINE was kept"
    [ -f "$base/$revision/keep.txt" ] || fail "a file was removed"
    [ -f "$data" ] || fail "no data file"
    ;;
  maintenance_run)
    # A product the native engine installed (its undo logs in the cache folder, the
    # folder registered for the product) starts its next run in maintenance, with
    # what the first run saved.
    product='{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}'
    ident_key="HKCU\\Software\\Tavroluna\\Quillmere\\Ident.Cache\\$product"
    trap 'wine reg delete "$ident_key" /f >/dev/null 2>&1; rm -rf "$work" "$base"' EXIT
    build maint "$(source_with '
Set Variable: P |
If: MAINTENANCE | 0 | TRUE | FALSE
  Get Component State: Program | P
  If: P | 0 | TRUE | TRUE
    Terminate with Exit Code: 31
  End
  If: COLOR | 0 | blue | TRUE
    Terminate with Exit Code: 32
  End
  Terminate with Exit Code: 30
End
Set Variable: COLOR$KUVO$KUVO$TRUE | blue
Define Component: Program | TRUE | Main program
Terminate with Exit Code: 10')"
    run maint /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 10 "first run"
    run maint /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 10 "a data file alone is no installed product"

    wine reg add "$ident_key" /ve /d "$base_win\\$revision" /f >/dev/null 2>&1
    for suffix in elements data weight; do : >"$base/$revision/$product.native.$suffix.log"; done
    run maint /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 10 "a partial log set is no installed product"
    : >"$base/$revision/$product.native.bitness.log"
    run maint /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 30 "maintenance run with the saved components and variables"
    ;;
  layout3_without_revision)
    # A layout-3 setup that patched nothing has no revision code for its cache: the
    # shared base must not become its cache (hidden, or written into).
    build l3 "$(source_with 'Set Variable: COLOR$KUVO$KUVO$TRUE | blue' '[project]
layout = 3')"
    mkdir -p "$base"
    run l3 /s "OVERRIDECACHE=$base_win"
    expect_eq "$rc" 0 "run"
    [ -n "$(ls -A "$base")" ] && fail "files were written into the cache base: $(ls -A "$base")"
    is_hidden "$base_win" && fail "the cache base was marked hidden"
    ;;
  override_mid_script)
    # A script that moves the cache runs the bootstrap again; the components it has
    # defined by then stay.
    build mid "$(source_with '
Set Variable: P |
Define Component: Program | TRUE |
Set Variable: OVERRIDECACHE | C:\qm-e2e-components
Get Component State: Program | P
If: OVERRIDECACHE | 0 | C:\qm-e2e-components\ | TRUE
  Terminate with Exit Code: 31
End
If: P | 0 | TRUE | TRUE
  Terminate with Exit Code: 32
End
Terminate with Exit Code: 30')"
    mkdir -p "$base"
    run mid /s
    expect_eq "$rc" 30 "components survive a move of the cache"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
