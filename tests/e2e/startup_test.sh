#!/usr/bin/env bash
# Start-up of the setup program: exit codes, trace, support folder, command line.
source "$(dirname "$0")/lib.sh"

trace_arg='/l=C:\E2E-Trace.txt'  # upper case on purpose: the name is lower-cased

case "$1" in
  full_trace)
    build ok "$(source_with 'Comment: nothing to do')"
    run ok /s "$trace_arg"
    expect_eq "$rc" 0 "exit code"
    expect_eq "$(echo "$trace" | head -3 | tr '\n' '|')" "<Quillmere>|    <SupportDir>|    </SupportDir>|" "first lines"
    expect_eq "$(echo "$trace" | tail -1)" "</Quillmere>" "last line"
    expect_eq "$(echo "$trace" | wc -l)" 34 "line count"
    # UTF-16LE without byte-order mark, CR LF line ends.
    expect_eq "$(head -c 4 "$WINEPREFIX/drive_c/e2e-trace.txt" | od -An -tx1 | tr -d ' \n')" "3c005100" "encoding"
    # A second run empties the file before writing.
    run ok /s "$trace_arg"
    expect_eq "$(echo "$trace" | grep -c '^<Quillmere>')" 1 "trace emptied by the second run"
    ;;
  no_script)
    mkdir -p "$work/bare" && cp "$QM_BIN/setup.exe" "$QM_BIN/zyr.lib" "$work/bare/"
    run bare /s "$trace_arg"
    expect_eq "$rc" 13 "exit code without an appended script"
    expect_eq "$(echo "$trace" | tail -1)" "    <StubSize>" "trace stops at the failed step"
    ;;
  no_resources)
    build nores "$(source_with 'Comment: x')"
    rm "$work/nores/setup.res"
    run nores /qn "$trace_arg"
    expect_eq "$rc" 14 "exit code without the resource archive"
    expect_eq "$(echo "$trace" | tail -1)" "    <ExtractArchive>" "trace stops at extraction"
    ;;
  bad_resources)
    build badres "$(source_with 'Comment: x')"
    head -c 40 "$work/badres/setup.res" >"$work/badres/cut" && mv "$work/badres/cut" "$work/badres/setup.res"
    run badres -s "$trace_arg"
    expect_eq "$rc" 15 "exit code with a damaged resource archive"
    ;;
  bad_script)
    build badscript "$(source_with 'Comment: x')"
    # Cut the appended script in the middle: the loader must fail, not hang.
    size=$(stat -c %s "$QM_BIN/setup.exe")
    head -c $((size + 60)) "$work/badscript/setup.exe" >"$work/badscript/cut.exe"
    mv "$work/badscript/cut.exe" "$work/badscript/setup.exe"
    run badscript /s "$trace_arg"
    expect_eq "$rc" 11 "exit code with a truncated script"
    expect_eq "$(echo "$trace" | grep -c '    <GlobalLists>')" 1 "loading was reached"
    expect_eq "$(echo "$trace" | grep -c '    </GlobalLists>')" 0 "loading failed"
    expect_eq "$(echo "$trace" | tail -1)" "</Quillmere>" "clean-up still ran"
    ;;
  support_folder)
    build sf "$(source_with 'Terminate with Exit Code: 7')"
    temp=$(wine_temp)
    rm -rf "$temp"/zyr[0-9]*
    mkdir -p "$temp/zyr1" && touch "$temp/zyr2"  # a folder and a file take the names
    run sf /s
    expect_eq "$rc" 7 "exit code set by the script"
    [ -d "$temp/zyr3" ] && fail "the support folder zyr3 was not removed after the run"
    [ -d "$temp/zyr1" ] || fail "an existing folder was removed"
    rm -rf "$temp/zyr1" "$temp/zyr2"
    ;;
  unavailable_command)
    # Parameters the builder refuses, built anyway: the engine itself must stop.
    build_flags=--no-script-check build un "$(source_with 'Read Registry: HKLM | x | y | RESULT')"
    run un /s
    expect_eq "$rc" 11 "a command of a missing family ends the run with the run-time error code"
    ;;
  picture_in_archive)
    # A resource archive that brings its own picture for the preparing window: the
    # window shows the one written at start, and extraction replaces it.
    mkdir -p "$work/picture-support"
    cp "$e2e_dir/../../src/bootstrap/resources/"*.png "$work/picture-support/quillmere.png"
    build picture "$(source_with 'Comment: nothing to do')" "$work/picture-support"
    run picture "$trace_arg"
    expect_eq "$rc" 0 "exit code of a windowed start whose archive holds quillmere.png"
    expect_contains "$trace" "    </ExtractArchive>" "extraction finished"
    ;;
  planted_libraries)
    # Libraries the engine loads by name while it runs, planted beside the setup,
    # must never load: Wine is told to prefer a library it finds on the search path
    # to its own ("n,b"), so a planted one would load wherever the engine looked
    # beside itself. A silent run and a windowed one. (Not uxtheme.dll or
    # version.dll: Wine's own common controls and user32 import them and resolve
    # their imports beside the program.)
    # Load-time imports: the system's known libraries, common controls (chosen by
    # the program's manifest) and zyr.lib only; every other system library is
    # bound late from the system folder.
    imports() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' '; }
    expect_eq "$(imports "$QM_BIN/setup.exe")" \
      "advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll zyr.lib " \
      "load-time imports of setup.exe"
    expect_eq "$(imports "$QM_BIN/zyr.lib")" "kernel32.dll msvcrt.dll " "load-time imports of zyr.lib"
    build planted "$(source_with 'Comment: nothing to do')"
    names="dwmapi msi riched20 winmm msimg32 gdiplus bcrypt"
    for name in $names; do cp "$QM_BIN/planted_library.dll" "$work/planted/$name.dll"; done
    cp "$QM_BIN/planted_library.dll" "$work/planted/winspool.drv"
    planted_overrides="$WINEDLLOVERRIDES;$(echo $names | tr ' ' ','),winspool.drv=n,b"
    for args in "/s" ""; do
      WINEDLLOVERRIDES=$planted_overrides run planted $args
      expect_eq "$rc" 0 "exit code of the run with [$args]"
      expect_eq "$(cd "$work/planted" && ls *.loaded 2>/dev/null | tr '\n' ' ')" "" "planted libraries loaded by the run with [$args]"
      rm -f "$work/planted"/*.loaded
    done
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
