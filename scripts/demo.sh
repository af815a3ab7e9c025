#!/usr/bin/env bash
# Builds the example setup (examples/first-setup) with the builder, runs it under
# Wine and shows the trace log, the exit code and what the run changed on the
# Windows side: files below C:\ and the registry's uninstall entries and caches.
# Afterwards it runs the same setup again with REMOVE=TRUE and shows what that
# changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host --target quillbuild
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target setup zyr e2e_runner

out=$root/out/first-setup
build/host/tools/builder/quillbuild examples/first-setup/setup.qms -o "$out" \
  --stub build/win32/bin/setup.exe --zyr build/win32/bin/zyr.lib
echo "Built: $(cd "$out" && ls)"

export QM_WINEPREFIX=$root/build/demo-prefix
source scripts/wine-env.sh
qm_wine_up
trap qm_wine_down EXIT

drive=$WINEPREFIX/drive_c
state() {  # files below C:\ (without Wine's own) and the product registry keys
  (cd "$drive" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o \
     -name quillmere-trace.txt -prune -o -print | sort)
  for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
             'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
             'HKLM\Software\Tavroluna' 'HKCU\Software\Tavroluna'; do
    wine reg query "$key" /s 2>/dev/null | tr -d '\r' | sed "s|^|reg: |" || true
  done
}

run() {
  local title=$1; shift
  local trace='C:\quillmere-trace.txt'
  rm -f "$drive/quillmere-trace.txt"
  state >"$out/before.txt"
  # The runner prints the full exit code (Unix sees only its low eight bits).
  local code
  code=$(cd "$out" && wine "$root/build/win32/bin/e2e_runner.exe" setup.exe /s "/l=$trace" "$@" | tr -d '\r' |
         sed -n 's/^exit=//p')
  state >"$out/after.txt"
  echo
  echo "=== $title: setup.exe /s /l=$trace $* ==="
  echo "--- trace log (UTF-16LE, shown as UTF-8) ---"
  iconv -f UTF-16LE -t UTF-8 "$drive/quillmere-trace.txt" 2>/dev/null || echo "(no trace written)"
  echo "--- exit code: $code ---"
  echo "--- what the run changed (+ added, - removed) ---"
  local changes
  changes=$(diff "$out/before.txt" "$out/after.txt" | grep -E '^[<>]' | sed 's/^>/+/; s/^</-/' || true)
  echo "${changes:-(nothing)}"
}

run "Install"
run "Remove" REMOVE=TRUE
