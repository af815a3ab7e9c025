#!/usr/bin/env bash
# Makes the seed corpora of the decoder fuzz targets with 7zz: BZip2 streams,
# PPMd streams (the two leading bytes choose the model the fuzz target uses),
# self-extracting programs (a stub, then an archive), branch converter inputs,
# and archives of the newer methods for fuzz_7z_reader. Kept in
# tests/fuzz/corpus/<target>.
#   make_codec_seeds.sh CORPUS_DIR
set -euo pipefail
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$out/fuzz_bzip2" "$out/fuzz_ppmd" "$out/fuzz_7z_sfx" "$out/fuzz_branch_filters" "$out/fuzz_7z_reader"
seq 1 300 > "$work/in/lines.txt"
head -c 1500 /bin/ls > "$work/in/code.bin"
z() { 7zz a -bd -bso0 -bsp0 "$@"; }

(cd "$work/in" && z -tbzip2 "$work/lines.bz2" lines.txt && z -tbzip2 "$work/code.bz2" code.bin)
cp "$work/lines.bz2" "$work/code.bz2" "$out/fuzz_bzip2/"
cat "$work/lines.bz2" "$work/code.bz2" > "$out/fuzz_bzip2/two_streams.bz2"

# packed data of a one-folder archive with plain headers: byte 32 up to the header
packed() {  # archive
  local offset
  offset=$(od -An -tu8 -j12 -N8 "$1" | tr -d ' ')
  dd if="$1" bs=1 skip=32 count="$offset" status=none
}
for model in "2 16" "6 17" "16 20"; do  # order, log2 of the memory size (at most 20)
  set -- $model
  (cd "$work/in" && z -mhc=off -m0=PPMd:o=$1:mem=$((1 << ($2 - 10)))k "$work/ppmd_$1.7z" lines.txt code.bin)
  { printf "\\$(printf '%03o' $(($1 - 2)))\\$(printf '%03o' $(($2 - 11)))"; packed "$work/ppmd_$1.7z"; } > "$out/fuzz_ppmd/o$1.bin"
done

(cd "$work/in" && z "$work/small.7z" lines.txt code.bin)
{ head -c 2000 /bin/ls; cat "$work/small.7z"; } > "$out/fuzz_7z_sfx/stub.exe"
{ head -c 700 /bin/ls; printf '7z\274\257\047\034\000\004'; head -c 24 /bin/ls; cat "$work/small.7z"; } > "$out/fuzz_7z_sfx/decoy.exe"

for k in 0 1 2 3 4 5 6 7; do
  { printf "\\$(printf '%03o' $k)\\000\\020\\000\\000"; head -c 3000 /bin/ls; } > "$out/fuzz_branch_filters/filter$k.bin"
done

for method in ARM ARMT PPC SPARC IA64 RISCV; do
  (cd "$work/in" && z -mhc=off -mf=$method "$out/fuzz_7z_reader/${method,,}_plain.7z" code.bin)
done
(cd "$work/in" && z -mhc=off -m0=BZip2 "$out/fuzz_7z_reader/bzip2_plain.7z" lines.txt code.bin)
(cd "$work/in" && z -mhc=off -m0=PPMd:o=4:mem=64k "$out/fuzz_7z_reader/ppmd_plain.7z" lines.txt code.bin)
