#!/usr/bin/env bash
# Web media benchmark: provisioning a 50 MB web media archive (download from a
# local nginx, SHA-256 check, extraction into the installer cache) by the
# engine under Wine, against curl of the same archive plus `7zz x`, in one run,
# interleaved (ours, peer, ours, ...), five runs each. Prints the median times
# and the ratio of ours to the peer (goal <= 1.3). Ours is timed inside the
# program (media_bench.exe), once with each transport.
#
#   bash bench/media_bench.sh [RUNS]
#
# Not a test: CI does not run it. It needs nginx, curl and 7zz
# (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}

cmake --preset win32 >/dev/null
cmake --build --preset win32 --target media_bench zyr >/dev/null

work=$root/build/media-bench
rm -rf "$work"
mkdir -p "$work/payload/BENCH" "$work/docroot" "$work/peer"
# 45 MB that does not compress and 50 MB of text that does: an archive of about
# 50 MB, one LZMA2 stream (decoded on one thread by either side).
head -c 47185920 /dev/urandom >"$work/payload/BENCH/random.bin"
awk 'BEGIN { srand(7); while (n < 52428800) { line = sprintf("line %d: value=%d %s\n", ++l, int(rand() * 100000), "the quick brown fox jumps over the lazy dog"); printf "%s", line; n += length(line) } }' \
  >"$work/payload/BENCH/text.txt"
(cd "$work/payload" && 7zz a -t7z -m0=lzma2 -mx=5 -mmt=1 -mhe=on -pbench "$work/docroot/BENCH.7zip" BENCH >/dev/null)
sha=$(sha256sum "$work/docroot/BENCH.7zip" | cut -d' ' -f1)
size=$(stat -c %s "$work/docroot/BENCH.7zip")

export QM_WINEPREFIX=$work/prefix
source scripts/wine-env.sh
source tests/e2e/media_server.sh
qm_wine_up
media_server_up "$work/docroot"
trap 'media_server_down; qm_wine_down' EXIT
url="$media_url/BENCH.7zip"
bench="$root/build/win32/bin/media_bench.exe"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours() {  # transport
  local out
  out=$(wine "$bench" "$url" "$sha" bench "$1" 2>/dev/null | tr -d '\r')
  case $out in error* | "") echo "bench: $out" >&2; exit 1 ;; esac
  echo "$out"
}
peer() {
  rm -rf "$work/peer" && mkdir -p "$work/peer"
  local start end
  start=$(now)
  curl -s -o "$work/peer/BENCH.7zip" "$url"
  7zz x -y -pbench -mmt=1 -o"$work/peer/out" "$work/peer/BENCH.7zip" >/dev/null
  end=$(now)
  elapsed "$start" "$end"
}

# One unmeasured round: the prefix's first start of each program.
ours http >/dev/null
peer >/dev/null
light="" http="" curl7zz=""
for _ in $(seq "$runs"); do
  light+="$(ours light) "
  curl7zz+="$(peer) "
  http+="$(ours http) "
done
rm -rf "$work/peer"

m_light=$(echo "$light" | median)
m_http=$(echo "$http" | median)
m_peer=$(echo "$curl7zz" | median)
printf 'archive: %s bytes (45 MB random, 50 MB text), %d runs each, interleaved\n' "$size" "$runs"
printf '%-32s %s\n' "ours, light transport:" "$light"
printf '%-32s %s\n' "ours, HTTP client:" "$http"
printf '%-32s %s\n' "curl + 7zz x -mmt=1:" "$curl7zz"
printf 'median: ours (light) %.3f s, ours (HTTP client) %.3f s, curl + 7zz %.3f s\n' "$m_light" "$m_http" "$m_peer"
printf 'ratio ours/peer: light %s, HTTP client %s (goal <= 1.3)\n' "$(ratio "$m_light" "$m_peer")" \
  "$(ratio "$m_http" "$m_peer")"
