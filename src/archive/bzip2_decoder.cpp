#include "archive/bzip2_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/archive_error.h"

namespace qm::archive {
namespace {

constexpr uint64_t kBlockMagic = 0x314159265359ull;
constexpr uint64_t kEndMagic = 0x177245385090ull;
constexpr unsigned kMaxGroups = 6;
constexpr unsigned kMaxAlphabet = 258;
constexpr unsigned kMaxCodeLength = 20;
constexpr unsigned kGroupSize = 50;
// More selectors than the largest block needs are read and ignored.
constexpr unsigned kMaxSelectors = 18002;
// Codes up to this length are decoded by one table look-up.
constexpr unsigned kFastBits = 10;

[[noreturn]] void Damaged(const char* what) { Fail(ErrorKind::DataError, std::string("BZip2 data is damaged: ") + what); }

// The CRC-32 of BZip2: polynomial 0x04C11DB7, most significant bit first.
struct CrcTable {
  uint32_t t[256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
      t[i] = c;
    }
  }
};
const CrcTable kCrc;

uint32_t UpdateCrc(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ kCrc.t[(crc >> 24) ^ p[i]];
  return crc;
}

uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Most significant bit first, from a 64-bit register whose top `bits` bits are
// the next input. Past the end of the input it reads zeros and counts them, so
// that the block decoder needs no bounds checks and learns afterwards whether it
// read more than there was.
struct BitReader {
  const uint8_t* p;
  const uint8_t* end;
  uint64_t acc = 0;
  unsigned bits = 0;
  size_t padded = 0;  // zero bytes read past the end

  void refill() {
    if (end - p >= 8) {
      acc |= LoadBe64(p) >> bits;
      p += (63 - bits) >> 3;
      bits |= 56;
      return;
    }
    while (bits <= 56) {
      uint64_t b = 0;
      if (p < end) {
        b = *p++;
      } else {
        ++padded;
      }
      acc |= b << (56 - bits);
      bits += 8;
    }
  }
  uint32_t peek(unsigned n) const { return static_cast<uint32_t>(acc >> (64 - n)); }
  void skip(unsigned n) {
    acc <<= n;
    bits -= n;
  }
  uint32_t get(unsigned n) {  // n <= 32
    if (bits < n) refill();
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }
  size_t consumedBits(const uint8_t* start) const { return (static_cast<size_t>(p - start) + padded) * 8 - bits; }
};

// A canonical Huffman code of one group: short codes from a table, longer ones
// by comparing with the first code of each length.
struct HuffmanTable {
  uint16_t fast[1u << kFastBits];  // symbol << 5 | length, 0 for a longer code
  uint32_t firstCode[kMaxCodeLength + 2];
  uint16_t firstIndex[kMaxCodeLength + 2];
  uint16_t count[kMaxCodeLength + 2];
  uint16_t sorted[kMaxAlphabet];  // symbols by code length, then value

  void build(const uint8_t* lengths, unsigned alphabet) {
    std::memset(count, 0, sizeof count);
    for (unsigned s = 0; s < alphabet; ++s) ++count[lengths[s]];
    uint32_t code = 0;
    unsigned index = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
      firstCode[len] = code;
      firstIndex[len] = static_cast<uint16_t>(index);
      code += count[len];
      if (code > (1u << len)) Damaged("a Huffman code is over-subscribed");
      code <<= 1;
      index += count[len];
    }
    uint16_t next[kMaxCodeLength + 2];
    std::memcpy(next, firstIndex, sizeof next);
    for (unsigned s = 0; s < alphabet; ++s) sorted[next[lengths[s]]++] = static_cast<uint16_t>(s);
    std::memset(fast, 0, sizeof fast);
    for (unsigned len = 1; len <= kFastBits; ++len) {
      for (unsigned k = 0; k < count[len]; ++k) {
        const unsigned symbol = sorted[firstIndex[len] + k];
        const uint32_t first = (firstCode[len] + k) << (kFastBits - len);
        const uint16_t entry = static_cast<uint16_t>((symbol << 5) | len);
        for (uint32_t j = 0; j < (1u << (kFastBits - len)); ++j) fast[first + j] = entry;
      }
    }
  }

  // The reader holds at least kMaxCodeLength bits.
  unsigned decode(BitReader& in) const {
    const unsigned entry = fast[in.peek(kFastBits)];
    if (entry != 0) {
      in.skip(entry & 31);
      return entry >> 5;
    }
    for (unsigned len = kFastBits + 1; len <= kMaxCodeLength; ++len) {
      const uint32_t offset = in.peek(len) - firstCode[len];
      if (offset < count[len]) {
        in.skip(len);
        return sorted[firstIndex[len] + offset];
      }
    }
    Damaged("a Huffman code is not assigned");
  }
};

}  // namespace

struct Bzip2Decoder::Tables {
  HuffmanTable huffman[kMaxGroups];
  uint8_t lengths[kMaxGroups][kMaxAlphabet];
  uint8_t selectors[kMaxSelectors];
};

Bzip2Decoder::Bzip2Decoder() : tables_(new Tables) {}
Bzip2Decoder::~Bzip2Decoder() = default;

bool Bzip2Decoder::startStream(const uint8_t* h) {
  if (h[0] != 'B' || h[1] != 'Z' || h[2] != 'h' || h[3] < '1' || h[3] > '9') return false;
  blockSizeMax_ = (h[3] - '0') * 100000u;
  streamCrc_ = 0;
  blockLeft_ = repeat_ = 0;
  inBlock_ = false;
  if (ttSize_ < blockSizeMax_) {
    tt_.reset(new uint32_t[blockSizeMax_]);
    ttSize_ = blockSizeMax_;
  }
  return true;
}

Bzip2Decoder::Result Bzip2Decoder::decode(const uint8_t* data, size_t size, unsigned bitOffset, bool final) {
  if (blockSizeMax_ == 0) Fail(ErrorKind::DataError, "BZip2 data does not start with a stream header");
  try {
    Result r = decodeBlock(data, size, bitOffset, final);
    if (r.consumedBits <= size * 8) return r;
  } catch (const ArchiveError&) {
    // Damage seen while reading zeros past the end may only be the end of what
    // was offered so far.
    if (final || size >= kMaxPackedBlock) throw;
    return {0, Status::NeedsInput};
  }
  if (final) Fail(ErrorKind::DataError, "BZip2 data is truncated");
  return {0, Status::NeedsInput};
}

Bzip2Decoder::Result Bzip2Decoder::decodeBlock(const uint8_t* data, size_t size, unsigned bitOffset, bool final) {
  (void)final;
  BitReader in{data, data + size};
  in.refill();
  in.skip(bitOffset);
  const uint64_t magic = (static_cast<uint64_t>(in.get(24)) << 24) | in.get(24);
  if (magic == kEndMagic) {
    const uint32_t crc = in.get(32);
    if (in.consumedBits(data) <= size * 8 && crc != streamCrc_) {
      Fail(ErrorKind::DataError, "BZip2 data fails its stream CRC check");
    }
    return {in.consumedBits(data), Status::StreamEnd};
  }
  if (magic != kBlockMagic) Damaged("a block does not start with its signature");
  const uint32_t blockCrc = in.get(32);
  if (in.get(1)) Fail(ErrorKind::UnsupportedMethod, "Randomised BZip2 blocks (written by encoders before 0.9.5) are not supported");
  const uint32_t origPtr = in.get(24);

  // The bytes the block uses, in value order: they start the move-to-front list.
  uint8_t mtf[256];
  unsigned used = 0;
  const uint32_t used16 = in.get(16);
  for (unsigned i = 0; i < 16; ++i) {
    if (!(used16 & (0x8000u >> i))) continue;
    const uint32_t bits = in.get(16);
    for (unsigned j = 0; j < 16; ++j) {
      if (bits & (0x8000u >> j)) mtf[used++] = static_cast<uint8_t>(i * 16 + j);
    }
  }
  if (used == 0) Damaged("a block uses no byte values");
  const unsigned alphabet = used + 2;

  Tables& t = *tables_;
  const unsigned groups = in.get(3);
  if (groups < 2 || groups > kMaxGroups) Damaged("wrong number of Huffman tables");
  const unsigned selectorCount = in.get(15);
  if (selectorCount == 0) Damaged("a block has no selectors");
  uint8_t groupOrder[kMaxGroups] = {0, 1, 2, 3, 4, 5};
  for (unsigned i = 0; i < selectorCount; ++i) {
    unsigned j = 0;
    while (in.get(1)) {
      if (++j >= groups) Damaged("a selector names a missing table");
    }
    const uint8_t g = groupOrder[j];
    std::memmove(groupOrder + 1, groupOrder, j);
    groupOrder[0] = g;
    if (i < kMaxSelectors) t.selectors[i] = g;
  }
  const unsigned selectors = std::min(selectorCount, kMaxSelectors);

  for (unsigned g = 0; g < groups; ++g) {
    unsigned len = in.get(5);
    for (unsigned s = 0; s < alphabet; ++s) {
      for (;;) {
        if (len < 1 || len > kMaxCodeLength) Damaged("a code length is out of range");
        if (!in.get(1)) break;
        len = in.get(1) ? len - 1 : len + 1;
      }
      t.lengths[g][s] = static_cast<uint8_t>(len);
    }
    t.huffman[g].build(t.lengths[g], alphabet);
  }

  // The symbols: runs of the list's first byte (RUNA/RUNB digits of a bijective
  // base-2 count), list positions, and the end of the block.
  const unsigned endOfBlock = used + 1;
  uint32_t* const tt = tt_.get();
  const uint32_t limit = blockSizeMax_;
  uint32_t counts[256] = {};
  uint32_t n = 0;
  uint32_t run = 0, runWeight = 1;
  unsigned selector = 0, groupLeft = 0;
  const HuffmanTable* table = nullptr;
  for (;;) {
    if (groupLeft == 0) {
      if (selector >= selectors) Damaged("a block has more symbols than selectors");
      table = &t.huffman[t.selectors[selector++]];
      groupLeft = kGroupSize;
    }
    --groupLeft;
    if (in.bits < kMaxCodeLength) in.refill();
    const unsigned symbol = table->decode(in);
    if (symbol <= 1) {
      run += runWeight << symbol;
      runWeight <<= 1;
      if (run > limit) Damaged("a run is longer than the block");
      continue;
    }
    if (run != 0) {
      if (run > limit - n) Damaged("a block is longer than its stream allows");
      const uint8_t b = mtf[0];
      counts[b] += run;
      for (uint32_t k = 0; k < run; ++k) tt[n + k] = b;
      n += run;
      run = 0;
      runWeight = 1;
    }
    if (symbol == endOfBlock) break;
    const unsigned index = symbol - 1;
    const uint8_t b = mtf[index];
    std::memmove(mtf + 1, mtf, index);
    mtf[0] = b;
    if (n >= limit) Damaged("a block is longer than its stream allows");
    ++counts[b];
    tt[n++] = b;
  }
  if (origPtr >= n) Damaged("the block's start position lies outside it");

  // Inverse transform: link every position to the one that follows it in the
  // original order (in the upper 24 bits, beside the byte).
  uint32_t next[256];
  uint32_t sum = 0;
  for (unsigned b = 0; b < 256; ++b) {
    next[b] = sum;
    sum += counts[b];
  }
  for (uint32_t i = 0; i < n; ++i) tt[next[tt[i] & 0xFF]++] |= i << 8;

  pos_ = tt[origPtr] >> 8;
  blockLeft_ = n;
  blockCrc_ = blockCrc;
  crc_ = 0xFFFFFFFFu;
  repeat_ = 0;
  run_ = 0;
  inBlock_ = true;
  return {in.consumedBits(data), Status::Block};
}

size_t Bzip2Decoder::output(uint8_t* dst, size_t size) {
  uint8_t* out = dst;
  uint8_t* const end = dst + size;
  const uint32_t* const tt = tt_.get();
  uint32_t pos = pos_, left = blockLeft_;
  unsigned run = run_;
  uint8_t last = last_;
  while (out < end) {
    if (repeat_ != 0) {
      const size_t k = std::min<size_t>(repeat_, static_cast<size_t>(end - out));
      std::memset(out, last, k);
      out += k;
      repeat_ -= static_cast<uint32_t>(k);
      continue;
    }
    if (left == 0) break;
    // Undo the run-length step: four equal bytes are followed by a count of
    // further copies.
    const uint32_t e = tt[pos];
    const uint8_t b = static_cast<uint8_t>(e);
    pos = e >> 8;
    --left;
    if (run == 4) {
      repeat_ = b;
      run = 0;
      continue;
    }
    run = (b == last) ? run + 1 : 1;
    last = b;
    *out++ = b;
  }
  pos_ = pos;
  blockLeft_ = left;
  run_ = run;
  last_ = last;
  crc_ = UpdateCrc(crc_, dst, static_cast<size_t>(out - dst));
  if (inBlock_ && left == 0 && repeat_ == 0) finishBlock();
  return static_cast<size_t>(out - dst);
}

void Bzip2Decoder::finishBlock() {
  inBlock_ = false;
  if (~crc_ != blockCrc_) Fail(ErrorKind::DataError, "BZip2 data fails its block CRC check");
  streamCrc_ = ((streamCrc_ << 1) | (streamCrc_ >> 31)) ^ blockCrc_;
}

Bzip2Stream::Bzip2Stream(InStream& source, uint64_t unpackSize)
    : in_(source, Bzip2Decoder::kMaxPackedBlock + (1 << 16)), left_(unpackSize) {}

size_t Bzip2Stream::read(uint8_t* dst, size_t size) {
  for (;;) {
    if (left_ == 0 || size == 0) return 0;
    if (dec_.blockPending()) {
      const size_t n = dec_.output(dst, static_cast<size_t>(std::min<uint64_t>(size, left_)));
      left_ -= n;
      if (left_ == 0 && dec_.blockPending()) Fail(ErrorKind::DataError, "BZip2 data is longer than its stated size");
      if (n != 0) return n;
      continue;
    }
    if (!nextBlock()) {
      Fail(ErrorKind::DataError, "BZip2 data ends " + std::to_string(left_) + " bytes before its stated size");
    }
  }
}

bool Bzip2Stream::nextBlock() {
  for (;;) {
    if (!inStream_) {
      // Streams start on byte boundaries.
      if (in_.ensure(4) == 0) return false;
      if (in_.size() < 4 || !dec_.startStream(in_.data())) Fail(ErrorKind::DataError, "BZip2 data lacks a stream header");
      in_.consume(4);
      inStream_ = true;
      bitOffset_ = 0;
    }
    if (in_.size() < Bzip2Decoder::kMaxPackedBlock && !in_.sourceEnded()) in_.refill();
    const Bzip2Decoder::Result r = dec_.decode(in_.data(), in_.size(), bitOffset_, in_.sourceEnded());
    if (r.status == Bzip2Decoder::Status::NeedsInput) {
      const size_t before = in_.size();
      if (in_.refill() == before) Fail(ErrorKind::DataError, "BZip2 data is truncated");
      continue;
    }
    in_.consume(r.consumedBits / 8);
    bitOffset_ = static_cast<unsigned>(r.consumedBits % 8);
    if (r.status == Bzip2Decoder::Status::Block) return true;
    // End of a stream: the next one starts at the next byte.
    if (bitOffset_ != 0) in_.consume(1);
    bitOffset_ = 0;
    inStream_ = false;
  }
}

}  // namespace qm::archive
