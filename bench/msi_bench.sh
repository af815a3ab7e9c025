#!/usr/bin/env bash
# Windows Installer benchmark: one wixl-built package of 200 files of 50 KB
# (half incompressible, half text) installed silently under Wine by our setup
# (the package run through msi.dll with the engine's progress handling) and by
# msiexec /i /qn, in one private Wine prefix, interleaved (ours, msiexec, ours,
# ...), five runs each. Prints the median wall times and the ratio ours/msiexec.
#
#   bash bench/msi_bench.sh [RUNS]
#
# Not a test: CI does not run it. It builds what it needs (host builder, win32
# engine) and needs wixl and msibuild (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}

cmake --preset host >/dev/null
cmake --build --preset host --target quillbuild >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target setup zyr e2e_runner >/dev/null

product='{6C1E3A52-7B4D-4E9F-8A0B-1C2D3E4F5A6B}'
revision='{7D2F4B63-8C5E-4FA0-9B1C-2D3E4F5A6B7C}'
work=$root/build/msi-bench
rm -rf "$work"
# The package's folder layout ("BenchMsi\...") in the data folder: our run
# marks the package as uncompressed, so the files are taken loose from the
# source the package's first action sets from SRCDIR (as examples/msi-setup).
mkdir -p "$work/support" "$work/data/BenchMsi"
echo bench >"$work/support/readme.txt"
for i in $(seq -w 1 100); do
  head -c 51200 /dev/urandom >"$work/data/BenchMsi/random$i.bin"
  awk -v seed="$i" 'BEGIN { srand(seed); while (n < 51200) { line = sprintf("line %d of document %d: value=%d %s\n", ++l, seed, int(rand() * 100000), "the quick brown fox jumps over the lazy dog"); printf "%s", line; n += length(line) } }' |
    head -c 51200 >"$work/data/BenchMsi/text$i.txt"
done
: >"$work/data/$product"

{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
  echo "  <Product Id=\"$product\" Name=\"Msi Bench\" Language=\"1033\" Version=\"1.0.0\" Manufacturer=\"Quillmere Bench\" UpgradeCode=\"{8E3A5C74-9D6F-4A1B-8C2D-3E4F5A6B7C8D}\">"
  echo '    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>'
  echo '    <Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>'
  echo '    <Directory Id="TARGETDIR" Name="SourceDir"><Directory Id="ProgramFilesFolder"><Directory Id="INSTALLDIR" Name="BenchMsi">'
  n=0
  for f in "$work"/data/BenchMsi/*; do
    n=$((n + 1))
    echo "      <Component Id=\"c$n\" Guid=\"*\"><File Id=\"f$n\" Source=\"data/BenchMsi/$(basename "$f")\" KeyPath=\"yes\"/></Component>"
  done
  echo '    </Directory></Directory></Directory>'
  echo '    <CustomAction Id="SourceFromSetup" Property="SourceDir" Value="[SRCDIR]"/>'
  echo '    <InstallExecuteSequence><Custom Action="SourceFromSetup" Before="CostInitialize">SRCDIR</Custom></InstallExecuteSequence>'
  echo '    <Feature Id="Main" Level="1">'
  for i in $(seq 1 "$n"); do echo "      <ComponentRef Id=\"c$i\"/>"; done
  echo '    </Feature>'
  echo '  </Product>'
  echo '</Wix>'
} >"$work/bench.wxs"
(cd "$work" && wixl -o bench.msi bench.wxs && msibuild bench.msi -s "Msi Bench" "Quillmere Bench" "Intel;1033" "$revision")

cat >"$work/setup.qms" <<SRC
[project]
product code = $product
revision code = $revision
title = Msi Bench
support folder = support
data folder = data
package = bench.msi
[script]
Set Variable: RESULT | none
Display Dialog: progress | | FALSE
Apply Changes: progress | RESULT | TRUE | FALSE
If: RESULT | 4 | COMPLETE | TRUE
  Terminate with Exit Code: 1603
End
SRC
build/host/tools/builder/quillbuild -q "$work/setup.qms" -o "$work/ours" --stub build/win32/bin/setup.exe \
  --zyr build/win32/bin/zyr.lib

export QM_WINEPREFIX=$work/prefix
source scripts/wine-env.sh
qm_wine_up
trap qm_wine_down EXIT
drive=$WINEPREFIX/drive_c
target="$drive/Program Files (x86)/BenchMsi"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

clean() {
  wine msiexec /x "$product" /qn >/dev/null 2>&1 || true
  rm -rf "$target" "$drive/ProgramData/$revision"
}
run_ours() { (cd "$work/ours" && wine "$root/build/win32/bin/e2e_runner.exe" setup.exe /s >/dev/null 2>&1); }
run_msiexec() { (cd "$work" && wine msiexec /i bench.msi /qn >/dev/null 2>&1); }

check() {  # all 200 files arrived
  local count
  count=$(find "$target" -type f 2>/dev/null | wc -l)
  [ "$count" -eq 200 ] || { echo "bench: $1 left $count files, not 200" >&2; exit 1; }
}

declare -A times
for kind in ours msiexec; do times[$kind]=""; done
# One unmeasured round first: the prefix's first start of each program is not
# what an installation costs.
for kind in ours msiexec; do clean; "run_$kind"; clean; done
for r in $(seq "$runs"); do
  for kind in ours msiexec; do
    clean
    start=$(now)
    "run_$kind"
    end=$(now)
    check "$kind"
    times[$kind]+="$(elapsed "$start" "$end") "
  done
done
clean

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours=$(echo "${times[ours]}" | median)
peer=$(echo "${times[msiexec]}" | median)
printf 'package: 200 files x 50 KB (100 random, 100 text), %d runs each, interleaved\n' "$runs"
printf '%-26s %s\n' "ours (setup, msi.dll):" "${times[ours]}"
printf '%-26s %s\n' "msiexec /i /qn:" "${times[msiexec]}"
printf 'median wall time: ours %.3f s, msiexec %.3f s\n' "$ours" "$peer"
printf 'ratio ours/msiexec: %s (goal <= 1.2)\n' "$(ratio "$ours" "$peer")"
