#!/usr/bin/env bash
# Makes the seed corpus of fuzz_7z_reader: small archives, one per method and
# header form, kept in tests/fuzz/corpus/fuzz_7z_reader.
#   make_7z_seeds.sh OUTDIR
set -euo pipefail
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in/sub"
seq 1 400 > "$work/in/sub/lines.txt"
printf 'hello hello hello\n' > "$work/in/a.txt"
: > "$work/in/empty.txt"
head -c 600 /bin/ls > "$work/in/code.bin"
seed() {  # name options...
  local name=$1
  shift
  (cd "$work/in" && 7zz a -bd -bso0 -bsp0 "$@" "$out/$name.7z" .)
}
seed lzma2_plain -m0=LZMA2 -mhc=off
seed lzma2 -m0=LZMA2
seed lzma_plain -m0=LZMA -mhc=off
seed copy_plain -m0=Copy -mhc=off -ms=off
seed deflate_plain -m0=Deflate -mhc=off
seed bcj_plain -mf=BCJ -mhc=off
seed bcj2_plain -mf=BCJ2 -mhc=off
seed arm64_plain -mf=ARM64 -mhc=off
seed delta_plain -mf=Delta:2 -mhc=off
seed aes_plain -pSecret -mhc=off
seed aes_headers -pSecret -mhe=on
# 2^19 key rounds would make each run slow: set the rounds' power in the AES
# coder properties (size byte 0x12: IV only, first byte 0x40 | power) to 0; the
# fuzz target repairs the CRCs.
for f in "$out"/aes_*.7z; do
  LC_ALL=C sed -i 's/\x06\xf1\x07\x01\x12\x53/\x06\xf1\x07\x01\x12\x40/g' "$f"
done
