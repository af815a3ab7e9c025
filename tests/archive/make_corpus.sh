#!/usr/bin/env bash
# Builds the archive test corpus with 7zz: input trees, archives in every method
# the reader supports, and for each archive the tree 7zz itself extracts from it
# (the expected result). Archives with hostile entry names are made with 7zz rn.
#   make_corpus.sh OUTDIR
set -euo pipefail
out=$1
sevenzip=${QM_7ZZ:-7zz}
rm -rf "$out"
mkdir -p "$out/input" "$out/archives" "$out/expected" "$out/hostile"
export LC_ALL=C.UTF-8
in=$out/input

# Deterministic pseudo-random bytes (awk's generator with a fixed seed).
random_bytes() {  # size seed
  LC_ALL=C awk -v n="$1" -v s="$2" 'BEGIN { srand(s); for (i = 0; i < n; i++) printf "%c", int(rand() * 256) }'
}

# x86 code-like bytes: dense E8/E9/0F 8x opcodes among 00/FF address bytes, to
# exercise the branch converters' corner cases.
x86_like() {  # size seed
  LC_ALL=C awk -v n="$1" -v s="$2" 'BEGIN { srand(s); split("232 233 15 128 133 143 0 255 0 255 0 255", pick, " ");
    for (i = 0; i < n; i++) { r = rand(); if (r < 0.6) b = pick[int(rand() * 12) + 1]; else b = int(rand() * 256); printf "%c", b } }'
}

# ARM64-like code: little-endian words, many of them BL or ADRP instructions.
arm64_like() {  # words seed
  LC_ALL=C awk -v n="$1" -v s="$2" 'BEGIN { srand(s);
    for (i = 0; i < n; i++) { r = rand();
      if (r < 0.3) w = 2483027968 + int(rand() * 67108864);                       # BL 0x94000000 | imm26
      else if (r < 0.6) w = 2415919104 + int(rand() * 4) * 536870912 + int(rand() * 262144) * 32 + int(rand() * 32);  # ADRP
      else w = int(rand() * 4294967296);
      for (k = 0; k < 4; k++) { printf "%c", w % 256; w = int(w / 256) } } }'
}

# Code of other processors: words that are the branch instructions each
# converter looks for, among words of a real program (which give the near
# misses).   isa_like ISA words seed
isa_like() {
  od -An -tu1 -v -N 65536 /bin/ls | LC_ALL=C awk -v isa="$1" -v n="$2" -v s="$3" '
  { for (f = 1; f <= NF; f++) p[++np] = $f }
  function le(w) { for (k = 0; k < 4; k++) { printf "%c", w % 256; w = int(w / 256) } }
  function be(w) { printf "%c%c%c%c", int(w / 16777216) % 256, int(w / 65536) % 256, int(w / 256) % 256, w % 256 }
  function r(m) { return int(rand() * m) }
  END { srand(s);
    for (i = 0; i < n; i++) {
      if (rand() < 0.5) { j = 1 + 4 * r(int(np / 4) - 1); printf "%c%c%c%c", p[j], p[j + 1], p[j + 2], p[j + 3]; continue }
      if (isa == "arm") le(3942645760 + r(16777216));                                   # BL: EB imm24
      else if (isa == "armt") le((63488 + r(2048)) * 65536 + 61440 + r(2048))  # F000|hi, F800|lo
      else if (isa == "ppc") be(1207959553 + r(16777216) * 4);                           # bl: 0x48000001 | imm24 << 2
      else if (isa == "sparc") { if (rand() < 0.5) be(1073741824 + r(4194304)); else be(2143289344 + r(4194304)) }
      else if (isa == "ia64") { for (k = 0; k < 4; k++) printf "%c", (k == 0 ? 16 + r(16) + 32 * r(8) : r(256)) }
      else if (isa == "riscv") {
        c = rand(); rd = 5 + r(27)
        if (c < 0.3) { printf "%c%c%c%c", 239, 16 * r(16) + 2 * r(2), r(256), r(256) }   # JAL ra
        else if (c < 0.8) { le(23 + rd * 128 + r(1048576) * 4096);                          # AUIPC rd ...
          op = (rand() < 0.5) ? 103 : (rand() < 0.5 ? 3 : 19);                            # ... JALR/load/ADDI rs1 = rd
          le(op + r(32) * 128 + r(8) * 4096 + rd * 32768 + r(4096) * 1048576) }
        else { printf "%c%c", 1 + 4 * r(64), r(256); printf "%c%c", 1 + 4 * r(64), r(256) }   # compressed
      }
    } }'
}

# 16-bit stereo samples: what the delta filter is for.
samples() {  # frames
  LC_ALL=C awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) for (c = 0; c < 2; c++) {
    v = int(12000 * sin(i / (20 + c * 7)) + 32768); printf "%c%c", v % 256, int(v / 256) } }'
}

text_lines() {  # count
  seq 1 "$1" | awk '{ printf "line %d: the quick brown fox %x jumps over the lazy dog %d\n", $1, $1 * 7919, $1 % 97 }'
}

# --- input trees ------------------------------------------------------------
mkdir -p "$in/mixed/docs" "$in/mixed/empty folder" "$in/mixed/deep"
text_lines 20000 > "$in/mixed/docs/readme.txt"
random_bytes 70000 1 > "$in/mixed/random.bin"
: > "$in/mixed/empty.txt"
: > "$in/mixed/docs/also empty.dat"
printf 'accented\n' > "$in/mixed/docs/café résumé.txt"
d="$in/mixed/deep"
for level in 01 02 03 04 05 06 07 08 09 10 11 12; do d="$d/level$level"; mkdir -p "$d"; done
printf 'at the bottom\n' > "$d/bottom.txt"
touch -d '2001-02-03 04:05:06' "$in/mixed/docs/readme.txt"

mkdir -p "$in/code"
cp /bin/bash "$in/code/bash.exe"
cp /bin/ls "$in/code/ls.exe"
x86_like 300000 2 > "$in/code/branches.bin"

mkdir -p "$in/arm64"
arm64_like 60000 3 > "$in/arm64/code.bin"

for isa in arm armt ppc sparc ia64 riscv; do
  mkdir -p "$in/isa_$isa"
  isa_like $isa 50000 7 > "$in/isa_$isa/code.bin"
done

mkdir -p "$in/delta"
samples 100000 > "$in/delta/audio.raw"

mkdir -p "$in/large"
{ text_lines 40000; random_bytes 200000 4; text_lines 20000; } > "$in/large/mixed.dat"
random_bytes 1000000 5 > "$in/large/incompressible.bin"

# Many files, for archives of several independent folders.
mkdir -p "$in/many"
for n in 01 02 03 04 05 06 07 08 09 10 11 12; do
  { text_lines 3000 | sed "s/^/$n /"; random_bytes 20000 "1$n"; } > "$in/many/part$n.dat"
done

mkdir -p "$in/onlyempty/sub"
: > "$in/onlyempty/zero.txt"

mkdir -p "$in/unicode"
printf 'snowman\n' > "$in/unicode/☃ snow.txt"
printf 'cjk\n' > "$in/unicode/中文.txt"

# --- archives ----------------------------------------------------------------
make() {  # name source-dir 7zz-options...
  local name=$1 src=$2
  shift 2
  (cd "$in" && "$sevenzip" a -bd -bso0 -bsp0 "$@" "$out/archives/$name.7z" "$src")
}
make lzma2_solid mixed -m0=LZMA2 -ms=on
make lzma2_nonsolid mixed -m0=LZMA2 -ms=off
make lzma mixed -m0=LZMA
make lzma_eos mixed -m0=LZMA:eos
make lzma_props large -m0=LZMA:lc=0:lp=2:pb=0
make lzma2_props large -m0=LZMA2:lc=1:lp=3:pb=1
make lzma_small_window large -m0=LZMA:d=64k
make lzma2_small_window large -m0=LZMA2:d=64k
make lzma2_blocks large -m0=LZMA2:d=1m:c=1m -mmt=2
make copy mixed -m0=Copy
make deflate mixed -m0=Deflate
make plain_headers mixed -mhc=off
make bcj code -mf=BCJ -m0=LZMA2
make bcj2 code -mx=9
make bcj2_nonsolid code -mf=BCJ2 -ms=off
make arm64 arm64 -mf=ARM64
make delta delta -mf=Delta:4
make arm isa_arm -mf=ARM
make armt isa_armt -mf=ARMT
make ppc isa_ppc -mf=PPC
make sparc isa_sparc -mf=SPARC
make ia64 isa_ia64 -mf=IA64
make riscv isa_riscv -mf=RISCV
make many_blocks many -m0=LZMA2:d=256k -ms=600k
make bzip2 mixed -m0=BZip2
make bzip2_blocks mixed -m0=BZip2:d=100k -mmt=2
make ppmd mixed -m0=PPMd
make ppmd_o2 mixed -m0=PPMd:o=2:mem=1m
make ppmd_o8_tight mixed -m0=PPMd:o=8:mem=256k
make ppmd_o16 mixed -m0=PPMd:o=16:mem=64m
make ppmd_o32_tight mixed -m0=PPMd:o=32:mem=2m
make aes_data mixed -pSecret
make aes_headers mixed -pSecret -mhe=on
make aes_bcj2 code -mx=9 -pSecret -mhe=on
make aes_nonsolid mixed -pSecret -ms=off
make only_empty onlyempty
make unicode_names unicode

# Raw coder streams for the decoder tests: BZip2 streams (several blocks; two
# streams to be joined), and PPMd folders in archives with plain headers, whose
# packed data runs from byte 32 to the header.
mkdir -p "$out/raw/in"
head -c 400000 "$in/large/mixed.dat" > "$out/raw/in/sample.dat"
text_lines 3000 > "$out/raw/in/second.txt"
(cd "$out/raw/in" && "$sevenzip" a -bd -bso0 -bsp0 -tbzip2 -mx=1 "$out/raw/sample.bz2" sample.dat &&
  "$sevenzip" a -bd -bso0 -bsp0 -tbzip2 -mx=5 "$out/raw/second.bz2" second.txt)
for model in "2 64k" "6 1m" "16 256k" "32 16m"; do
  set -- $model
  (cd "$out/raw/in" && "$sevenzip" a -bd -bso0 -bsp0 -mhc=off -m0=PPMd:o=$1:mem=$2 "$out/raw/ppmd_o$1.7z" sample.dat)
done

# Self-extracting programs: a stub (program bytes), then the archive. In the
# first, a signature whose start header is damaged comes before the archive's;
# 7zz skips it too (-t7z: 7zz searches for the signature only when told the
# type or when the name ends in .exe). The second (not for 7zz, which trusts
# them) adds signatures with intact start headers that lead nowhere: a next
# header beyond the end of the file, and one that fails its CRC.
mkdir -p "$out/sfx"
stub() { head -c "$1" /bin/ls; }
{
  stub 70000
  printf '7z\274\257\047\034\000\004damaged start header....'
  stub 3333
  cat "$out/archives/lzma2_solid.7z"
} > "$out/archives/sfx.7z"
{
  stub 70000
  printf '7z\274\257\047\034\000\004damaged start header....'
  head -c 32 "$out/archives/lzma2_blocks.7z"
  stub 5000
  head -c 32 "$out/archives/unicode_names.7z"
  stub 3333
  cat "$out/archives/lzma2_solid.7z"
} > "$out/sfx/decoys.exe"

for archive in "$out"/archives/*.7z; do
  name=$(basename "$archive" .7z)
  "$sevenzip" x -t7z -bd -bso0 -bsp0 -pSecret -o"$out/expected/$name" "$archive"
done

# --- hostile names -----------------------------------------------------------
# Each archive holds one ordinary file and one renamed to a name that must be
# refused; names.txt pairs each archive with its hostile name.
hostile_names=(
  '../evil.txt' '..\evil.txt' 'a/../../evil.txt' 'a\..\..\evil.txt' '/abs/evil.txt' '\abs\evil.txt'
  'C:\evil.txt' 'C:evil.txt' '\\server\share\evil.txt' '\\?\C:\evil.txt' '\\.\C:\evil.txt' 'file.txt:stream'
  'CON' 'nul.txt' 'COM1.log' 'LPT1' 'aux .txt' 'com¹' '..' '...' '. .' ' ' 'a/ /b.txt' $'ctl\x01char.txt'
  $'tab\tname' 'a//b.txt' 'star*.txt' 'what?.txt'
)
# Harmless as Unicode names, hostile once a best-fit conversion to the ANSI code
# page makes fullwidth dots and reverse solidus plain ones: refused on Windows.
ansi_hostile_names=('．．＼evil.txt' 'ｅｖｉｌ＼．．＼x')
mkdir -p "$out/hostile_src"
printf 'ordinary\n' > "$out/hostile_src/ordinary.txt"
printf 'hostile\n' > "$out/hostile_src/victim.txt"
: > "$out/hostile/names.txt"
i=0
hostile() {  # name where-hostile
  i=$((i + 1))
  archive=$(printf '%s/hostile/hostile_%02d.7z' "$out" "$i")
  (cd "$out/hostile_src" && "$sevenzip" a -bd -bso0 -bsp0 "$archive" ordinary.txt victim.txt)
  "$sevenzip" rn -bd -bso0 -bsp0 "$archive" victim.txt "$1"
  printf '%s\t%s\t%s\n' "$(basename "$archive")" "$2" "$1" >> "$out/hostile/names.txt"
}
for name in "${hostile_names[@]}"; do hostile "$name" everywhere; done
for name in "${ansi_hostile_names[@]}"; do hostile "$name" ansi; done

# A destination that holds a link to a folder outside it: extracting through the
# link must be refused (the link is made here, on the host: the Windows tests
# cannot make one).
mkdir -p "$out/links/dest" "$out/links/outside"
ln -s "$out/links/outside" "$out/links/dest/linked"
(cd "$out/hostile_src" && "$sevenzip" a -bd -bso0 -bsp0 "$out/links/through_link.7z" ordinary.txt victim.txt)
"$sevenzip" rn -bd -bso0 -bsp0 "$out/links/through_link.7z" victim.txt linked/evil.txt
