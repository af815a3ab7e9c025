#!/usr/bin/env bash
# The tool chain as a vendor installs and uses it: both builds installed into one
# prefix with cmake --install, a new project made and built by the installed
# quillbuild with nothing but its source and an output folder, and the setup run
# under Wine.
source "$(dirname "$0")/lib.sh"

case "$1" in
  installed_new_project)
    prefix="$work/prefix"
    install_toolchain "$prefix"
    for f in bin/quillbuild share/quillmere/engine/setup.exe share/quillmere/engine/zyr.lib \
             share/quillmere/dialogs/standard/welcome.dfm share/doc/quillmere/source-format.md; do
      [ -f "$prefix/$f" ] || fail "installed: $f is missing"
    done
    version=$("$prefix/bin/quillbuild" --version)
    expect_contains "$version" "stub:            $prefix/share/quillmere/engine/setup.exe (32-bit engine" \
      "the installed quillbuild finds its stub"

    out=$(cd "$work" && "$prefix/bin/quillbuild" new demo && "$prefix/bin/quillbuild" demo/setup.qms -o out 2>&1) ||
      fail "new project did not build: $out"
    case "$out" in *warning*) fail "the new project builds with warnings: $out" ;; esac
    expect_contains "$out" "built out: setup.exe, setup.res (" "one line of summary"
    expect_eq "$(ls "$work/out" | tr '\n' ' ')" "data setup.exe setup.res zyr.lib " "what the build wrote"

    # The wizard of the new project walks forward unseen when the setup runs silent.
    run out /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 0 "exit code of the new project's setup"
    expect_contains "$trace" "<Dialogs>" "its dialogs were preloaded"
    expect_contains "$trace" "</CompileScript>" "the engine's check accepted its script"
    installed=$(find "$WINEPREFIX/drive_c" -path "*/My Company/demo/sample.txt" 2>/dev/null | head -1)
    [ -n "$installed" ] || fail "the new project did not install its sample file"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
