#!/usr/bin/env bash
# Install benchmark: the same payload (200 files of 50 KB, half incompressible,
# half text) installed silently under Wine by our setup (native engine), by our
# layout-2 setup with the payload in a web media archive beside it (extraction
# into the installer cache, then the install), by an NSIS installer (solid
# LZMA) and by a wixl-built MSI (msiexec /i /qn), in one private Wine prefix,
# interleaved (ours, web, NSIS, MSI, ours, ...), five runs each.
# Prints the median wall times and the ratios of ours to each peer.
#
#   bash bench/install_bench.sh [RUNS]
#
# Not a test: CI does not run it. It builds what it needs (host builder, win32
# engine) and needs makensis and wixl (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}

cmake --preset host >/dev/null
cmake --build --preset host --target quillbuild >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target setup zyr e2e_runner >/dev/null

work=$root/build/install-bench
rm -rf "$work"
mkdir -p "$work/payload"
for i in $(seq -w 1 100); do
  head -c 51200 /dev/urandom >"$work/payload/random$i.bin"
  # Text that compresses like source code or documents do.
  awk -v seed="$i" 'BEGIN { srand(seed); while (n < 51200) { line = sprintf("line %d of document %d: value=%d %s\n", ++l, seed, int(rand() * 100000), "the quick brown fox jumps over the lazy dog"); printf "%s", line; n += length(line) } }' |
    head -c 51200 >"$work/payload/text$i.txt"
done

# --- Our setup -------------------------------------------------------------------
cat >"$work/setup.qms" <<'SRC'
[project]
product code = {3B9C2E71-4D5A-4F60-8E1B-2C3D4E5F6071}
revision code = {8A7B6C5D-4E3F-4A1B-9C8D-7E6F5A4B3C2D}
title = Install Bench
support folder = support
[files payload]
payload
[script]
Set Variable: NATIVE_ENGINE | TRUE
Set Variable: NATIVE_OVERWRITE | ALWAYS
Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
Set Variable: TARGETDIR | C:\BenchOurs\
Install Files: payload | | $TARGETDIR$
Apply Changes: | RESULT | TRUE | FALSE
SRC
mkdir -p "$work/support"
echo bench >"$work/support/readme.txt"
build/host/tools/builder/quillbuild "$work/setup.qms" -o "$work/ours" --stub build/win32/bin/setup.exe \
  --zyr build/win32/bin/zyr.lib

# --- Our layout-2 setup: the payload in a web media archive beside it -----------
cat >"$work/web.qms" <<'SRC'
[project]
product code = {3B9C2E71-4D5A-4F60-8E1B-2C3D4E5F6072}
revision code = {8A7B6C5D-4E3F-4A1B-9C8D-7E6F5A4B3C2E}
title = Install Bench Web
support folder = support
layout = 2
[files payload]
payload
[web media PAYLOAD]
files = payload
url = http://127.0.0.1:9/PAYLOAD.7zip
[script]
Set Variable: NATIVE_ENGINE | TRUE
Set Variable: NATIVE_OVERWRITE | ALWAYS
Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
Set Variable: TARGETDIR | C:\BenchWeb\
Web Media Block: PAYLOAD
Install Files: payload | | $TARGETDIR$
Apply Changes: | RESULT | TRUE | FALSE
SRC
build/host/tools/builder/quillbuild "$work/web.qms" -o "$work/web" --stub build/win32/bin/setup.exe \
  --zyr build/win32/bin/zyr.lib
# Beside the setup: used without a download.
cp "$work/web/web/PAYLOAD.7zip" "$work/web/"

# --- NSIS, solid LZMA ------------------------------------------------------------
cat >"$work/bench.nsi" <<'NSI'
SetCompressor /SOLID lzma
Name "Install Bench"
OutFile "nsis-setup.exe"
InstallDir "C:\BenchNsis"
RequestExecutionLevel admin
SilentInstall silent
Section
  SetOutPath "$INSTDIR"
  File /r "payload\*.*"
SectionEnd
NSI
(cd "$work" && makensis -V1 bench.nsi)

# --- MSI built by wixl -----------------------------------------------------------
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
  echo '  <Product Id="*" Name="Install Bench" Language="1033" Version="1.0.0" Manufacturer="Quillmere Bench" UpgradeCode="5B1D2C3E-4F50-4617-8A9B-0C1D2E3F4051">'
  echo '    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>'
  echo '    <Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>'
  echo '    <Directory Id="TARGETDIR" Name="SourceDir"><Directory Id="ProgramFilesFolder"><Directory Id="INSTALLDIR" Name="BenchMsi">'
  n=0
  for f in "$work"/payload/*; do
    n=$((n + 1))
    echo "      <Component Id=\"c$n\" Guid=\"*\"><File Id=\"f$n\" Source=\"payload/$(basename "$f")\" KeyPath=\"yes\"/></Component>"
  done
  echo '    </Directory></Directory></Directory>'
  echo '    <Feature Id="Main" Level="1">'
  for i in $(seq 1 "$n"); do echo "      <ComponentRef Id=\"c$i\"/>"; done
  echo '    </Feature>'
  echo '  </Product>'
  echo '</Wix>'
} >"$work/bench.wxs"
(cd "$work" && wixl -o bench.msi bench.wxs)

# --- Runs ----------------------------------------------------------------------
export QM_WINEPREFIX=$work/prefix
source scripts/wine-env.sh
qm_wine_up
trap qm_wine_down EXIT
drive=$WINEPREFIX/drive_c

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

clean_ours() { rm -rf "$drive/BenchOurs" "$drive/ProgramData/{8A7B6C5D-4E3F-4A1B-9C8D-7E6F5A4B3C2D}"; }
clean_web() { rm -rf "$drive/BenchWeb" "$drive/ProgramData/{8A7B6C5D-4E3F-4A1B-9C8D-7E6F5A4B3C2E}"; }
clean_nsis() { rm -rf "$drive/BenchNsis"; }
clean_msi() { (cd "$work" && wine msiexec /x bench.msi /qn >/dev/null 2>&1) || true; }

run_ours() { (cd "$work/ours" && wine "$root/build/win32/bin/e2e_runner.exe" setup.exe /s >/dev/null 2>&1); }
run_web() { (cd "$work/web" && wine "$root/build/win32/bin/e2e_runner.exe" setup.exe /s >/dev/null 2>&1); }
run_nsis() { (cd "$work" && wine nsis-setup.exe /S >/dev/null 2>&1); }
run_msi() { (cd "$work" && wine msiexec /i bench.msi /qn >/dev/null 2>&1); }

check() {  # folder: all 200 files arrived
  local count
  count=$(find "$1" -type f 2>/dev/null | wc -l)
  [ "$count" -eq 200 ] || { echo "bench: $1 holds $count files, not 200" >&2; exit 1; }
}

declare -A times
for kind in ours web nsis msi; do times[$kind]=""; done
# One unmeasured round first: the prefix's first start of each program is not
# what an installation costs.
for kind in ours web nsis msi; do "clean_$kind"; "run_$kind"; "clean_$kind"; done
for r in $(seq "$runs"); do
  for kind in ours web nsis msi; do
    "clean_$kind"
    start=$(now)
    "run_$kind"
    end=$(now)
    case $kind in
      ours) check "$drive/BenchOurs" ;;
      web) check "$drive/BenchWeb" ;;
      nsis) check "$drive/BenchNsis" ;;
      msi) check "$drive/Program Files (x86)/BenchMsi" ;;
    esac
    times[$kind]+="$(elapsed "$start" "$end") "
  done
done
for kind in ours web nsis msi; do "clean_$kind"; done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours=$(echo "${times[ours]}" | median)
web=$(echo "${times[web]}" | median)
nsis=$(echo "${times[nsis]}" | median)
msi=$(echo "${times[msi]}" | median)
printf 'payload: 200 files x 50 KB (100 random, 100 text), %d runs each, interleaved\n' "$runs"
printf '%-28s %s\n' "ours (native engine):" "${times[ours]}"
printf '%-28s %s\n' "ours (web media archive):" "${times[web]}"
printf '%-28s %s\n' "NSIS (solid LZMA):" "${times[nsis]}"
printf '%-28s %s\n' "MSI (wixl, msiexec /qn):" "${times[msi]}"
printf 'median wall time: ours %.3f s, web media %.3f s, NSIS %.3f s, MSI %.3f s\n' "$ours" "$web" "$nsis" "$msi"
printf 'ratio ours/NSIS: %s (goal <= 0.5)\n' "$(ratio "$ours" "$nsis")"
printf 'ratio ours/MSI:  %s (goal <= 0.4)\n' "$(ratio "$ours" "$msi")"
printf 'ratio web media/NSIS: %s (extraction + install)\n' "$(ratio "$web" "$nsis")"
