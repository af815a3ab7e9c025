#!/usr/bin/env bash
# Builds the example setup (examples/first-setup) with the builder, runs it under
# Wine and shows the trace log, the exit code and what the installation changed on
# the Windows side: the product's files below C:\, its registry key (and the
# uninstall entries and caches), the environment value, the Start-menu shortcut
# and INI entry, and the undo logs the native engine wrote for all of it. Then
# the product is removed the way the list of installed programs does it (its
# UninstallString, run silently) and the demo shows what is left of it.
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
# A fresh prefix each time, so that the run's changes show against a clean machine.
WINEPREFIX=$QM_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
rm -rf "$QM_WINEPREFIX"
source scripts/wine-env.sh
qm_wine_up
trap qm_wine_down EXIT

drive=$WINEPREFIX/drive_c
state() {  # files below C:\ (without Wine's own) and the product registry keys
  (cd "$drive" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o \
     -name quillmere-trace.txt -prune -o -print | sort)
  for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
             'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
             'HKLM\Software\Tavroluna' 'HKCU\Software\Tavroluna' \
             'HKLM\Software\Quillmere Samples' 'HKCU\Software\Quillmere Samples'; do
    wine reg query "$key" /s /reg:32 2>/dev/null | tr -d '\r' | sed "s|^|reg: |" || true
  done
  wine reg query 'HKCU\Environment' /v FIRSTSETUP_HOME 2>/dev/null | tr -d '\r' | sed -n "s|^ *FIRSTSETUP_HOME|env: FIRSTSETUP_HOME|p" || true
}

run() {
  local title=$1; shift
  local trace='C:\quillmere-trace.txt'
  rm -f "$drive/quillmere-trace.txt"
  state >"$out/before.txt"
  # The runner prints the full exit code (Unix sees only its low eight bits).
  local code
  code=$(cd "$out" && wine "$root/build/win32/bin/e2e_runner.exe" "$program" "$@" /s "/l=$trace" | tr -d '\r' |
         sed -n 's/^exit=//p')
  # What waits for the next restart (the running setup's own cached files)
  # happens now.
  wineboot -r >/dev/null 2>&1 || true
  state >"$out/after.txt"
  echo
  echo "=== $title: $program $* /s /l=$trace ==="
  echo "--- trace log (UTF-16LE, shown as UTF-8) ---"
  iconv -f UTF-16LE -t UTF-8 "$drive/quillmere-trace.txt" 2>/dev/null || echo "(no trace written)"
  echo "--- exit code: $code ---"
  echo "--- what the run changed (+ added, - removed) ---"
  local changes
  changes=$(diff "$out/before.txt" "$out/after.txt" | grep -E '^[<>]' | sed 's/^>/+/; s/^</-/' || true)
  echo "${changes:-(nothing)}"
}

program=setup.exe
run "Install"
cp "$out/before.txt" "$out/before-install.txt"

echo
echo "--- the INI entry ---"
tr -d '\r' <"$drive/Program Files (x86)/Quillmere Samples/First Setup/settings.ini" 2>/dev/null || echo "(none)"
echo "--- the undo logs (one record per line: element | data | weight | bitness) ---"
logs=$(find "$drive/ProgramData" -name '*.native.elements.log' 2>/dev/null | head -1)
if [ -n "$logs" ]; then
  base=${logs%.elements.log}
  paste -d '|' "$base.elements.log" "$base.data.log" "$base.weight.log" "$base.bitness.log" | tr -d '\r'
else
  echo "(none)"
fi

# The removal, as the list of installed programs starts it: the entry's
# UninstallString (the cached setup, quoted, and its arguments).
uninstall=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere First Setup' \
            /v UninstallString /reg:32 2>/dev/null | tr -d '\r' | sed -n 's/^ *UninstallString *REG_SZ *//p')
echo
echo "--- the uninstall entry's UninstallString: ${uninstall:-(none)} ---"
if [ -n "$uninstall" ]; then
  program=${uninstall#\"}
  program=${program%%\"*}
  arguments=${uninstall#\""$program"\"}
  read -r -a arguments <<<"$arguments"
  run "Removal" "${arguments[@]}"
  echo
  echo "--- what is left of the product (against the machine before the install) ---"
  left=$(diff "$out/before-install.txt" "$out/after.txt" | grep -E '^[<>]' | sed 's/^>/+/; s/^</-/' || true)
  echo "${left:-(nothing)}"
fi
