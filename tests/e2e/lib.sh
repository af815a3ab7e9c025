# Helpers for end-to-end tests: build a setup from a source with the builder, run it
# under Wine in the test prefix, and look at its exit code and trace.
# Needs: QM_BUILDER (quillbuild), QM_BIN (folder with setup.exe and zyr.lib),
# WINEPREFIX (scripts/wine-env.sh).
set -euo pipefail

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$e2e_dir/../../scripts/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # actual expected what
  if [ "$1" != "$2" ]; then fail "$3: expected [$2], got [$1]"; fi
}

expect_contains() {  # text fragment what
  case "$1" in *"$2"*) ;; *) fail "$3: [$2] not found in: $1" ;; esac
}

finish() {
  if [ "$failures" -ne 0 ]; then exit 1; fi
  echo "PASS"
}

# build NAME SOURCE_TEXT [SUPPORT_DIR]: writes the source and builds it into $work/NAME,
# with the builder options in $build_flags (e.g. --no-script-check) when set.
build() {
  local name=$1 text=$2 support=${3:-}
  mkdir -p "$work/src-$name/support"
  [ -n "$support" ] && cp -r "$support"/. "$work/src-$name/support/"
  [ -n "$(ls -A "$work/src-$name/support")" ] || echo "placeholder" >"$work/src-$name/support/readme.txt"
  printf '%s\n' "$text" >"$work/src-$name/setup.qms"
  "$QM_BUILDER" "$work/src-$name/setup.qms" -o "$work/$name" --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" \
    ${build_flags:-} >/dev/null
}

# install_toolchain PREFIX: installs the tool chain as a vendor does, from the host
# build (quillbuild, pages, docs) and this Windows build (setup.exe, zyr.lib).
install_toolchain() {
  local host_build win32_build
  host_build=$(cd "$(dirname "$QM_BUILDER")/../.." && pwd)
  win32_build=$(cd "$QM_BIN/.." && pwd)
  cmake --install "$host_build" --prefix "$1" >/dev/null
  cmake --install "$win32_build" --prefix "$1" >/dev/null
}

# A source with the usual project header and the given script lines.
source_with() {
  cat <<SRC
[project]
product code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}
revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}
title = E2E Test
version = 2.1
support folder = support
${2:-}
[script]
$1
SRC
}

# run NAME ARGS...: runs $work/NAME/setup.exe; sets rc (its full exit code), and trace (the trace text)
# when /l=C:\e2e-trace.txt is among the arguments.
run() {
  local name=$1
  shift
  rm -f "$WINEPREFIX/drive_c/e2e-trace.txt"
  local out
  out=$(cd "$work/$name" && timeout 120 wine "$QM_BIN/e2e_runner.exe" setup.exe "$@" </dev/null 2>/dev/null | tr -d '\r' || true)
  rc=$(echo "$out" | sed -n 's/^exit=//p')
  trace=$(iconv -f UTF-16LE -t UTF-8 "$WINEPREFIX/drive_c/e2e-trace.txt" 2>/dev/null | tr -d '\r' || true)
}

# Pictures of the wizard tests are kept as artefacts of the test run.
artifacts=${QM_ARTIFACTS:-$e2e_dir/../../build/win32/artifacts}
mkdir -p "$artifacts/screenshots"
shots="Z:$(cd "$artifacts/screenshots" && pwd)"

# walk NAME DRIVER_STEPS [ARGS...]: starts $work/NAME/setup.exe with ARGS (with its
# windows) and drives it with the wizard test driver (tests/ui/driver); the steps
# end with wait-exit, so rc is the setup's full exit code. The driver compares
# texts in the system's ANSI code page: the steps are handed over in it.
walk() {
  local name=$1 steps=$2
  shift 2
  printf '%s\n' "start setup.exe $*" "$steps" | iconv -f UTF-8 -t CP1252 >"$work/$name/walk.txt"
  # A picture of an earlier failure must not pass for one of this run.
  rm -f "$artifacts/screenshots/failure-$name.png"
  local status=0
  (cd "$work/$name" && timeout 240 wine "$QM_BIN/uidriver.exe" \
    --failure-screenshot "$shots/failure-$name.png" -f walk.txt </dev/null \
    >"$work/$name/driver.out" 2>"$work/$name/driver.err") || status=$?
  rc=$(tr -d '\r' <"$work/$name/driver.out" | sed -n 's/^exit=//p')
  if [ "$status" -ne 0 ]; then
    fail "the driver stopped ($status): $(tr -d '\r' <"$work/$name/driver.err")"
  fi
}

# The Wine user's temporary folder as a Unix path.
wine_temp() {
  local t
  t=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
  winepath -u "$t" 2>/dev/null
}

# Checks inside a script. The compilation pass only lets a condition read variables
# that the script defines before it, so scripts set the variables that commands
# without a declared result write before they check them.
#
# Turns the lines "CHECK: VAR | KIND | VALUE | CODE" of a script into an If block
# that ends the run with CODE unless the comparison holds (kinds of If: 0 equal,
# 1 contains, 4 equal ignoring case); "REFUTE: ..." ends it when the comparison
# holds. VALUE is expanded by If, so it may name other variables.
with_checks() {
  local line kind rest var op value code negate
  while IFS= read -r line; do
    case "$line" in
      "CHECK: "* | "REFUTE: "*)
        kind=${line%%:*}
        rest=${line#*: }
        var=${rest%% | *} && rest=${rest#* | }
        op=${rest%% | *} && rest=${rest#* | }
        value=${rest% | *}
        code=${rest##* | }
        negate=TRUE && [ "$kind" = REFUTE ] && negate=FALSE
        printf 'If:\n  | %s\n  | %s\n  | %s\n  | %s\nTerminate with Exit Code: %s\nEnd\n' \
          "$var" "$op" "$value" "$negate" "$code"
        ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
}

# A script that got through all its checks ends with this code.
passed=77

run_script() {  # NAME: builds the script on stdin (with its checks) and runs it silently
  local script
  script="$(with_checks)
Terminate with Exit Code: $passed"
  build "$1" "$(source_with "$script")"
  run "$1" /s
  expect_eq "$rc" "$passed" "exit code of the $1 script (another code names the failed check)"
}
