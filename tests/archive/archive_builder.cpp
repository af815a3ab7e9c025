/*
 * Builds small test archives byte by byte. HeaderWriter appends little-endian integers,
 * variable-length numbers and UTF-16 names; SingleFileHeader uses it to describe one file in one
 * folder with one coder; SignatureHeader and MakeArchive put the start header in front of the
 * packed data and the header. EncodeZerosLzma makes an LZMA stream that decodes to size zero
 * bytes, through a range encoder and probability tables, and CrcOfZeros gives the CRC those bytes
 * must match.
 */
#include "archive_builder.h"

#include <zlib.h>

namespace qm::archive::test {

HeaderWriter& HeaderWriter::byte(uint8_t b) {
  data_.push_back(b);
  return *this;
}

HeaderWriter& HeaderWriter::bytes(const Bytes& b) {
  data_.insert(data_.end(), b.begin(), b.end());
  return *this;
}

HeaderWriter& HeaderWriter::number(uint64_t v) {
  // First byte: n leading one bits announce n following little-endian bytes,
  // its remaining bits hold the value's top.
  int extra = 0;
  while (extra < 8 && v >= (uint64_t{1} << (7 * (extra + 1)))) ++extra;
  // For 300 there is one extra byte: the first byte is 0x80 with the top bits 1 added, 0x81,
  // followed by 0x2C.
  uint8_t first = static_cast<uint8_t>(0xFF00 >> extra);
  // With eight extra bytes the first byte is all ones and carries none of the value.
  if (extra < 8) first |= static_cast<uint8_t>(v >> (8 * extra));
  data_.push_back(first);
  for (int i = 0; i < extra; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

HeaderWriter& HeaderWriter::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

HeaderWriter& HeaderWriter::u64(uint64_t v) {
  for (int i = 0; i < 8; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

// UTF-16 little-endian code units, ended by two zero bytes.
HeaderWriter& HeaderWriter::name(const std::u16string& s) {
  for (char16_t c : s) {
    data_.push_back(static_cast<uint8_t>(c));
    data_.push_back(static_cast<uint8_t>(c >> 8));
  }
  data_.push_back(0);
  data_.push_back(0);
  return *this;
}

Bytes SignatureHeader(uint64_t nextHeaderOffset, const Bytes& header) {
  HeaderWriter start;
  start.u64(nextHeaderOffset).u64(header.size()).u32(static_cast<uint32_t>(crc32(0, header.data(), static_cast<uInt>(header.size()))));
  Bytes a = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  HeaderWriter crc;
  // 20 is the length of the start header built just above: two 8-byte fields and a 4-byte CRC.
  crc.u32(static_cast<uint32_t>(crc32(0, start.data().data(), 20)));
  a.insert(a.end(), crc.data().begin(), crc.data().end());
  a.insert(a.end(), start.data().begin(), start.data().end());
  return a;
}

Bytes MakeArchive(const Bytes& packed, const Bytes& header) {
  // The header follows the packed data directly, so its offset past the start header equals the
  // packed size.
  Bytes a = SignatureHeader(packed.size(), header);
  a.insert(a.end(), packed.begin(), packed.end());
  a.insert(a.end(), header.begin(), header.end());
  return a;
}

Bytes SingleFileHeader(const OneFolder& f, uint64_t packedSize, uint64_t packPos) {
  HeaderWriter h;
  h.byte(0x01);                                         // Header
  h.byte(0x04);                                         // MainStreamsInfo
  h.byte(0x06).number(packPos).number(1);               // PackInfo: 1 stream
  h.byte(0x09).number(packedSize).byte(0x00);           // sizes, End
  h.byte(0x07).byte(0x0B).number(1).byte(0);            // UnpackInfo, Folder, 1 folder, inline
  // The method id takes the fewest bytes that hold it, e.g. 0x0201 takes 2.
  int idSize = 1;
  while (idSize < 8 && (f.method >> (8 * idSize)) != 0) ++idSize;
  h.number(1);                                          // one coder
  // The low bits carry the id size, and 0x20 announces the properties written after the id.
  h.byte(static_cast<uint8_t>(idSize | (f.properties.empty() ? 0 : 0x20)));
  // The id is written most significant byte first.
  for (int i = idSize - 1; i >= 0; --i) h.byte(static_cast<uint8_t>(f.method >> (8 * i)));
  if (!f.properties.empty()) h.number(f.properties.size()).bytes(f.properties);
  h.byte(0x0C).number(f.unpackSize);                    // CodersUnpackSize
  if (f.crc) h.byte(0x0A).byte(1).u32(*f.crc);          // folder CRC
  h.byte(0x00);                                         // End of UnpackInfo
  h.byte(0x00);                                         // End of StreamsInfo
  h.byte(0x05).number(1);                               // FilesInfo: 1 file
  HeaderWriter names;
  // The names block opens with a 0 byte, the same inline marker the times and attributes blocks
  // carry after their all-defined byte.
  names.byte(0).name(f.name);
  // Each file property is written with its byte size before its data.
  h.byte(0x11).number(names.data().size()).bytes(names.data());
  if (f.modified) {
    HeaderWriter times;
    times.byte(1).byte(0).u64(*f.modified);             // all defined, inline
    h.byte(0x14).number(times.data().size()).bytes(times.data());
  }
  if (f.attributes) {
    HeaderWriter attributes;
    attributes.byte(1).byte(0).u32(*f.attributes);
    h.byte(0x15).number(attributes.data().size()).bytes(attributes.data());
  }
  h.byte(0x00);                                         // End of FilesInfo
  h.byte(0x00);                                         // End of Header
  return h.data();
}

namespace {

// The range encoder matching the decoder: 11-bit probabilities, carry through a
// cached byte.
class RangeEncoder {
 public:
  // Bit 0 keeps the lower bound part of the range and bit 1 the rest; the probability then moves a
  // 32nd of the way toward the bit seen, so 1024 after a 0 becomes 1056.
  void bit(uint16_t& p, unsigned b) {
    uint32_t bound = (range_ >> 11) * p;
    if (b == 0) {
      range_ = bound;
      p = static_cast<uint16_t>(p + ((2048 - p) >> 5));
    } else {
      low_ += bound;
      range_ -= bound;
      p = static_cast<uint16_t>(p - (p >> 5));
    }
    // Keeps range at 2^24 or above, moving one byte out of low on each shift.
    while (range_ < (1u << 24)) {
      range_ <<= 8;
      shiftLow();
    }
  }
  Bytes finish() {
    // Five shifts flush the cached byte and the four bytes still in low.
    for (int i = 0; i < 5; ++i) shiftLow();
    return out_;
  }

 private:
  void shiftLow() {
    // A byte is emitted only once no later carry can change it: low's top byte is below 0xFF, or a
    // carry has already arrived; otherwise it waits as a pending 0xFF.
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      uint8_t carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t temp = cache_;
      do {
        // The cached byte takes the carry, and every pending 0xFF behind it becomes 0xFF plus the
        // carry.
        out_.push_back(static_cast<uint8_t>(temp + carry));
        temp = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = static_cast<uint8_t>(static_cast<uint32_t>(low_) >> 24);
    }
    ++cacheSize_;
    low_ = static_cast<uint32_t>(low_) << 8;
  }

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  // Starting at 1 makes the first flush write cache_'s initial 0 as the stream's first byte.
  uint64_t cacheSize_ = 1;
  Bytes out_;
};

struct LenProbs {
  uint16_t choice = 1024, choice2 = 1024;
  uint16_t low[16][8], mid[16][8], high[256];
  LenProbs() {
    for (auto& a : low) for (auto& p : a) p = 1024;
    for (auto& a : mid) for (auto& p : a) p = 1024;
    for (auto& p : high) p = 1024;
  }
};

// Bits go most significant first through a tree indexed from 1: 5 in 3 bits uses probs[1],
// probs[3] and probs[6].
void EncodeTree(RangeEncoder& rc, uint16_t* probs, unsigned bits, unsigned value) {
  unsigned m = 1;
  for (int i = static_cast<int>(bits) - 1; i >= 0; --i) {
    unsigned b = (value >> i) & 1;
    rc.bit(probs[m], b);
    m = (m << 1) | b;
  }
}

// After subtracting 2, lengths 2 to 9 use the low tree, 10 to 17 the mid tree, and 18 to 273 the
// high tree.
void EncodeLength(RangeEncoder& rc, LenProbs& lp, unsigned len, unsigned posState) {
  len -= 2;
  if (len < 8) {
    rc.bit(lp.choice, 0);
    EncodeTree(rc, lp.low[posState], 3, len);
  } else if (len < 16) {
    rc.bit(lp.choice, 1);
    rc.bit(lp.choice2, 0);
    EncodeTree(rc, lp.mid[posState], 3, len - 8);
  } else {
    rc.bit(lp.choice, 1);
    rc.bit(lp.choice2, 1);
    EncodeTree(rc, lp.high, 8, len - 16);
  }
}

}  // namespace

Bytes EncodeZerosLzma(uint64_t size) {
  RangeEncoder rc;
  uint16_t isMatch[12][16], isRep[12], isRepG0[12], isRep0Long[12][16], literal[0x300];
  for (auto& a : isMatch) for (auto& p : a) p = 1024;
  for (auto& a : isRep0Long) for (auto& p : a) p = 1024;
  for (auto& p : isRep) p = 1024;
  for (auto& p : isRepG0) p = 1024;
  for (auto& p : literal) p = 1024;
  LenProbs repLen;
  // An empty output is just the flush, with no symbols.
  if (size == 0) return rc.finish();
  // The first byte: a literal 0 (previous byte 0, position 0: coder 0).
  rc.bit(isMatch[0][0], 0);
  EncodeTree(rc, literal, 8, 0);
  unsigned state = 0;
  uint64_t pos = 1;
  // After the first literal, every step repeats the last distance, 1, copying zeros: up to 273
  // bytes per match, and a short rep for a single last byte. For 600 bytes: literal, 273, 273,
  // then 53.
  while (pos < size) {
    // The position state is the position's low two bits.
    const unsigned posState = static_cast<unsigned>(pos & 3);
    const uint64_t left = size - pos;
    rc.bit(isMatch[state][posState], 1);
    rc.bit(isRep[state], 1);
    rc.bit(isRepG0[state], 0);
    if (left == 1) {
      rc.bit(isRep0Long[state][posState], 0);  // short rep: one byte at distance 1
      // The state updates follow the decoder's: after a literal state, a short rep leads to 9 and
      // a long rep to 8; after a match state, both lead to 11.
      state = state < 7 ? 9 : 11;
      pos += 1;
      continue;
    }
    rc.bit(isRep0Long[state][posState], 1);
    const unsigned len = static_cast<unsigned>(left < 273 ? left : 273);
    EncodeLength(rc, repLen, len, posState);
    state = state < 7 ? 8 : 11;
    pos += len;
  }
  return rc.finish();
}

uint32_t CrcOfZeros(uint64_t size) {
  // One shared buffer of 1 MiB of zeros is fed in chunks, which keeps each length within uInt.
  static const Bytes zeros(1 << 20, 0);
  // crc32 with a null buffer returns zlib's starting value.
  uLong crc = crc32(0, nullptr, 0);
  while (size > 0) {
    const uInt n = static_cast<uInt>(size < zeros.size() ? size : zeros.size());
    crc = crc32(crc, zeros.data(), n);
    size -= n;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace qm::archive::test
