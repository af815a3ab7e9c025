#!/usr/bin/env bash
# Script speed of a built setup under Wine, against NSIS doing the same steps.
#
# Builds setups of 1,000 / 10,000 / 100,000 commands (straight "Set Variable" lines,
# each to its own variable, and a counting "While" loop) and an empty setup, and
# NSIS installers doing as many StrCpy / IntOp steps plus NSIS's empty installer.
# Runs them all silent, interleaved, and prints medians: wall time, peak memory,
# commands per second (wall time above the empty setup's), the growth of the cost
# per command from 1,000 to 100,000, and our/NSIS ratios (> 1: we are slower).
#
# Usage: bench/setup_bench.sh [rounds]     (default 5)
# Needs: the host build (quillbuild), the Windows build (setup.exe, zyr.lib),
# makensis (Debian's nsis) and Wine; uses the checkout's test prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
builder=${QM_BUILDER:-$root/build/host/tools/builder/quillbuild}
bin=${QM_BIN:-$root/build/win32/bin}
for tool in "$builder" "$bin/setup.exe" "$bin/zyr.lib"; do
  [ -e "$tool" ] || { echo "missing $tool: build the host and win32 presets first" >&2; exit 2; }
done
command -v makensis >/dev/null || { echo "makensis is missing (Debian package nsis)" >&2; exit 2; }

source "$root/scripts/wine-env.sh"
qm_wine_up
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-setup-bench.XXXXXX")
trap 'rm -rf "$work"; qm_wine_down' EXIT

# QM_BENCH_SIZES="300 3000" makes a quick trial run.
read -r -a sizes <<<"${QM_BENCH_SIZES:-1000 10000 100000}"
small=${sizes[0]}
big=${sizes[${#sizes[@]}-1]}

# --- Our setups -------------------------------------------------------------------
header() {
  cat <<'SRC'
[project]
product code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}
revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}
title = Bench
version = 1.0
support folder = support
[script]
SRC
}

build_ours() {  # name, then the script lines on stdin
  local name=$1
  mkdir -p "$work/src-$name/support"
  echo "placeholder" >"$work/src-$name/support/readme.txt"
  { header; cat; } >"$work/src-$name/setup.qms"
  "$builder" "$work/src-$name/setup.qms" -o "$work/$name" --stub "$bin/setup.exe" --zyr "$bin/zyr.lib" >/dev/null
}

build_ours empty </dev/null
for n in "${sizes[@]}"; do
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "Set Variable: V%d | value %d\n", i, i }' | build_ours "set$n"
  # Three commands per round: While, Mathematics, Wend.
  printf 'Set Variable: I | 0\nWhile: I | 2 | %d | TRUE\nMathematics: $I$ | 1 | 0 | I\nWend\n' $((n / 3 - 1)) |
    build_ours "loop$n"
done

# --- NSIS installers --------------------------------------------------------------
build_nsis() {  # name, then the section's lines on stdin
  local name=$1
  mkdir -p "$work/$name"
  { printf 'Unicode false\nSilentInstall silent\nRequestExecutionLevel user\nOutFile "%s"\nSection\n' \
      "$work/$name/setup.exe"
    cat
    printf 'SectionEnd\n'; } >"$work/$name.nsi"
  makensis -V1 "$work/$name.nsi" >/dev/null
}

build_nsis nsis-empty </dev/null
for n in "${sizes[@]}"; do
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "StrCpy $0 \"value %d\"\n", i }' | build_nsis "nsis-set$n"
  # Two instructions per round: IntOp, IntCmp.
  printf 'StrCpy $0 0\nloop:\nIntOp $0 $0 + 1\nIntCmp $0 %d 0 loop\n' $((n / 2)) | build_nsis "nsis-loop$n"
done

# --- Runs ---------------------------------------------------------------------------
variants=(empty nsis-empty)
for n in "${sizes[@]}"; do variants+=("set$n" "nsis-set$n" "loop$n" "nsis-loop$n"); done

run_once() {  # variant -> "seconds kib"
  local start end
  start=$(date +%s%N)
  (cd "$work/$1" && /usr/bin/time -o "$work/time.out" -f '%M' wine setup.exe /S </dev/null >/dev/null 2>&1) || true
  end=$(date +%s%N)
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }') $(tail -1 "$work/time.out")"
}

for v in "${variants[@]}"; do run_once "$v" >/dev/null; done  # warm the caches once
for r in $(seq "$rounds"); do
  for v in "${variants[@]}"; do
    read -r s k < <(run_once "$v")
    echo "$s" >>"$work/$v.time"
    echo "$k" >>"$work/$v.mem"
  done
done

median() { sort -g "$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
t() { median "$work/$1.time"; }
m() { median "$work/$1.mem"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

echo "Medians of $rounds interleaved runs under Wine, silent."
printf '%-12s %10s %10s   %-12s %10s %10s\n' "ours" "wall s" "peak MiB" "NSIS" "wall s" "peak MiB"
printf '%-12s %10s %10s   %-12s %10s %10s\n' empty "$(t empty)" "$(calc %.1f "$(m empty)/1024")" \
  nsis-empty "$(t nsis-empty)" "$(calc %.1f "$(m nsis-empty)/1024")"
for n in "${sizes[@]}"; do
  for kind in set loop; do
    printf '%-12s %10s %10s   %-12s %10s %10s\n' "$kind$n" "$(t "$kind$n")" "$(calc %.1f "$(m "$kind$n")/1024")" \
      "nsis-$kind$n" "$(t "nsis-$kind$n")" "$(calc %.1f "$(m "nsis-$kind$n")/1024")"
  done
done
echo
echo "Empty setup against NSIS's empty installer: wall $(calc %.2f "$(t empty)/$(t nsis-empty)")x," \
  "peak memory $(calc %.2f "$(m empty)/$(m nsis-empty)")x"
echo
# Cost of one step: wall time above the empty program's, per step. A step is one
# command of ours (Set Variable; While, Mathematics or Wend) and one instruction of
# NSIS's (StrCpy; IntOp or IntCmp); a loop round is three of ours and two of NSIS's.
per() { calc %.3f "($(t "$1") - $(t "$2")) * 1e6 / $3"; }
printf '%-8s %8s %14s %14s %14s %12s\n' "kind" "steps" "us/command" "commands/s" "NSIS us/step" "ours/NSIS"
for kind in set loop; do
  for n in "${sizes[@]}"; do
    ours=$(per "$kind$n" empty "$n")
    nsis=$(per "nsis-$kind$n" nsis-empty "$n")
    # Per loop round: our n/3 rounds against NSIS's n/2.
    if [ "$kind" = loop ]; then
      ratio=$(calc %.2f "($ours * 3) / ($nsis * 2)")
    else
      ratio=$(calc %.2f "$ours / $nsis")
    fi
    printf '%-8s %8d %14s %14s %14s %12s\n' "$kind" "$n" "$ours" \
      "$(calc %.0f "1e6 / ($ours > 0 ? $ours : 1e-9)")" "$nsis" "$ratio"
  done
  echo "$kind: cost per command $big vs $small: $(calc %.2f "$(per "$kind$big" empty "$big") / $(per "$kind$small" empty "$small")")x" \
    "(wall time differences; at 1,000 commands they are within the noise of a start)"
done
echo
empty_mib=$(m empty)  # KiB
script_kib=$(( ($(stat -c %s "$work/set$big/setup.exe") - $(stat -c %s "$bin/setup.exe")) / 1024 ))
echo "$big Set Variable: script $(calc %.1f "$script_kib/1024") MiB, peak memory above the empty setup" \
  "$(calc %.1f "($(m "set$big") - $empty_mib)/1024") MiB ($(calc %.2f "($(m "set$big") - $empty_mib)/$script_kib")x the script)"
echo "setup.exe (engine stub): $(stat -c %s "$bin/setup.exe") bytes; zyr.lib: $(stat -c %s "$bin/zyr.lib") bytes"
