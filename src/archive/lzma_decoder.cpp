#include "archive/lzma_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "archive/archive_error.h"

#if defined(__GNUC__)
#define QM_ALWAYS_INLINE inline __attribute__((always_inline))
#define QM_LIKELY(x) __builtin_expect(!!(x), 1)
#define QM_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define QM_ALWAYS_INLINE inline
#define QM_LIKELY(x) (x)
#define QM_UNLIKELY(x) (x)
#endif

namespace qm::archive {
namespace {

constexpr uint32_t kTopValue = 1u << 24;
constexpr unsigned kProbBits = 11;
constexpr uint16_t kProbOne = 1u << kProbBits;
constexpr unsigned kMoveBits = 5;

constexpr unsigned kStates = 12;
constexpr unsigned kPosStatesMax = 16;
constexpr unsigned kLenToPosStates = 4;
constexpr unsigned kEndPosModelIndex = 14;
constexpr unsigned kFullDistances = 128;
constexpr unsigned kAlignBits = 4;
constexpr unsigned kLiteralCoderSize = 0x300;

// Next state after a literal, indexed by the current state.
constexpr uint8_t kLiteralNextState[kStates] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};

// The range decoder works on locals of the decoding loop; everything here is
// inlined so that range, code and the input pointer stay in registers.
struct RangeDecoder {
  uint32_t range;
  uint32_t code;
  const uint8_t* in;

  QM_ALWAYS_INLINE void normalize() {
    if (range < kTopValue) {
      range <<= 8;
      code = (code << 8) | *in++;
    }
  }
  QM_ALWAYS_INLINE unsigned bit(uint16_t& prob) {
    normalize();
    uint32_t p = prob;
    uint32_t bound = (range >> kProbBits) * p;
    if (code < bound) {
      range = bound;
      prob = static_cast<uint16_t>(p + ((kProbOne - p) >> kMoveBits));
      return 0;
    }
    range -= bound;
    code -= bound;
    prob = static_cast<uint16_t>(p - (p >> kMoveBits));
    return 1;
  }
  // Bit tree of numBits levels, most significant bit first.
  template <unsigned numBits>
  QM_ALWAYS_INLINE unsigned tree(uint16_t* probs) {
    unsigned m = 1;
    for (unsigned i = 0; i < numBits; ++i) m = (m << 1) | bit(probs[m]);
    return m - (1u << numBits);
  }
  // Bit tree read least significant bit first.
  QM_ALWAYS_INLINE unsigned reverseTree(uint16_t* probs, unsigned numBits) {
    unsigned m = 1, symbol = 0;
    for (unsigned i = 0; i < numBits; ++i) {
      unsigned b = bit(probs[m]);
      m = (m << 1) | b;
      symbol |= b << i;
    }
    return symbol;
  }
  QM_ALWAYS_INLINE uint32_t direct(unsigned numBits) {
    uint32_t result = 0;
    do {
      normalize();
      range >>= 1;
      // code >= range sets the bit; done without a branch on random data.
      uint32_t t = (code - range) >> 31;  // 1 when code < range
      code -= range & (t - 1);
      result = (result << 1) | (1 - t);
    } while (--numBits);
    return result;
  }
};

struct LengthProbs {
  uint16_t choice;
  uint16_t choice2;
  uint16_t low[kPosStatesMax][8];
  uint16_t mid[kPosStatesMax][8];
  uint16_t high[256];
};

QM_ALWAYS_INLINE unsigned DecodeLength(RangeDecoder& rc, LengthProbs& lp, unsigned posState) {
  if (rc.bit(lp.choice) == 0) return rc.tree<3>(lp.low[posState]);
  if (rc.bit(lp.choice2) == 0) return 8 + rc.tree<3>(lp.mid[posState]);
  return 16 + rc.tree<8>(lp.high);
}

}  // namespace

struct LzmaDecoder::Probabilities {
  uint16_t isMatch[kStates][kPosStatesMax];
  uint16_t isRep[kStates];
  uint16_t isRepG0[kStates];
  uint16_t isRepG1[kStates];
  uint16_t isRepG2[kStates];
  uint16_t isRep0Long[kStates][kPosStatesMax];
  uint16_t posSlot[kLenToPosStates][64];
  uint16_t posSpecial[1 + kFullDistances - kEndPosModelIndex];
  uint16_t align[1 << kAlignBits];
  LengthProbs len;
  LengthProbs repLen;
};

bool DecodeLiteralProperties(uint8_t byte, LzmaProperties& props) {
  if (byte >= 9 * 5 * 5) return false;
  props.lc = byte % 9;
  byte /= 9;
  props.lp = byte % 5;
  props.pb = byte / 5;
  return true;
}

LzmaProperties ParseLzmaProperties(const uint8_t* data, size_t size) {
  LzmaProperties props;
  if (size < 5 || !DecodeLiteralProperties(data[0], props)) {
    Fail(ErrorKind::BadArchive, "Invalid LZMA coder properties");
  }
  props.dictionarySize = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
                         (static_cast<uint32_t>(data[3]) << 16) | (static_cast<uint32_t>(data[4]) << 24);
  return props;
}

LzmaDecoder::LzmaDecoder(uint64_t windowSize) : probs_(new Probabilities) {
  // At least one page, and a multiple of 16 so that the window position keeps the
  // low bits (pb, lp <= 4) of the stream position across wraps. kCopySlack more
  // than the dictionary: matches are copied in 8-byte steps that may write a few
  // bytes past their end, into positions no distance reaches (and past the end
  // of the window into the slack behind it).
  uint64_t size = std::max<uint64_t>(windowSize, 4096);
  size = ((size + 15) & ~uint64_t{15}) + kCopySlack;
  if (size > SIZE_MAX / 2) {
    Fail(ErrorKind::OutOfMemory, "The LZMA window of " + std::to_string(size) + " bytes does not fit in memory");
  }
  window_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size + kCopySlack)]);
  if (!window_) {
    Fail(ErrorKind::OutOfMemory, "Cannot allocate an LZMA window of " + std::to_string(size) + " bytes");
  }
  windowSize_ = static_cast<size_t>(size);
  setProperties(LzmaProperties{});
  resetDictionary();
  resetState();
}

LzmaDecoder::~LzmaDecoder() = default;

void LzmaDecoder::setProperties(const LzmaProperties& props) {
  if (props.lc > 8 || props.lp > 4 || props.pb > 4) Fail(ErrorKind::DataError, "Invalid LZMA properties");
  size_t count = static_cast<size_t>(kLiteralCoderSize) << (props.lc + props.lp);
  if (literalProbs_.size() != count) literalProbs_.assign(count, kProbOne / 2);
  lc_ = props.lc;
  lpMask_ = (1u << props.lp) - 1;
  pbMask_ = (1u << props.pb) - 1;
}

void LzmaDecoder::resetDictionary() {
  pos_ = 0;
  full_ = false;
  // The literal context of the first byte reads the byte before position 0.
  window_[windowSize_ - 1] = 0;
  remainLen_ = 0;
  // Distances kept from before the reset would reach into forgotten data.
  state_ = 0;
  rep0_ = rep1_ = rep2_ = rep3_ = 0;
}

void LzmaDecoder::resetState() {
  uint16_t* p = reinterpret_cast<uint16_t*>(probs_.get());
  std::fill(p, p + sizeof(Probabilities) / sizeof(uint16_t), static_cast<uint16_t>(kProbOne / 2));
  std::fill(literalProbs_.begin(), literalProbs_.end(), static_cast<uint16_t>(kProbOne / 2));
  state_ = 0;
  rep0_ = rep1_ = rep2_ = rep3_ = 0;
  remainLen_ = 0;
}

void LzmaDecoder::wrap() {
  if (pos_ == windowSize_) {
    pos_ = 0;
    full_ = true;
  }
}

void LzmaDecoder::appendUncompressed(const uint8_t* data, size_t size) {
  std::memcpy(window_.get() + pos_, data, size);
  pos_ += size;
}

void LzmaDecoder::copyPendingMatch(size_t windowLimit) {
  size_t n = std::min(remainLen_, windowLimit - pos_);
  uint8_t* dict = window_.get();
  size_t src = pos_ > rep0_ ? pos_ - rep0_ - 1 : pos_ + windowSize_ - rep0_ - 1;
  for (size_t i = 0; i < n; ++i) {
    dict[pos_++] = dict[src];
    if (++src == windowSize_) src = 0;
  }
  remainLen_ -= n;
}

LzmaDecoder::Result LzmaDecoder::decode(const uint8_t* in, size_t inSize, bool inFinal, size_t windowLimit) {
  size_t used = 0;
  if (needInit_) {
    if (inSize < 5) {
      if (!inFinal) return {0, Status::NeedsInput};
      Fail(ErrorKind::DataError, "LZMA data ends before its range coder starts");
    }
    if (in[0] != 0) Fail(ErrorKind::DataError, "LZMA data does not start with a zero byte");
    code_ = (static_cast<uint32_t>(in[1]) << 24) | (static_cast<uint32_t>(in[2]) << 16) |
            (static_cast<uint32_t>(in[3]) << 8) | in[4];
    range_ = 0xFFFFFFFFu;
    if (code_ == range_) Fail(ErrorKind::DataError, "Invalid LZMA range coder start");
    needInit_ = false;
    used = 5;
  }
  if (remainLen_ != 0) copyPendingMatch(windowLimit);

  while (pos_ < windowLimit) {
    size_t avail = inSize - used;
    if (avail > kInputMargin) {
      const uint8_t* p = in + used;
      bool endMark = runLoop(p, in + inSize - kInputMargin, windowLimit);
      used = static_cast<size_t>(p - in);
      if (endMark) return {used, Status::EndMark};
      continue;
    }
    if (!inFinal) return {used, Status::NeedsInput};
    // The last bytes: decode from a zero-padded copy so that a damaged stream
    // cannot make a symbol read past the caller's buffer.
    uint8_t tail[kInputMargin * 2] = {};
    std::memcpy(tail, in + used, avail);
    const uint8_t* p = tail;
    bool endMark = runLoop(p, tail + avail, windowLimit);
    size_t took = static_cast<size_t>(p - tail);
    if (took > avail) Fail(ErrorKind::DataError, "LZMA data is truncated");
    used += took;
    if (endMark) return {used, Status::EndMark};
  }
  return {used, Status::OutputLimit};
}

// The hot loop. Runs while the window limit is not reached and the input pointer
// has not passed inLimit (the caller guarantees kInputMargin readable bytes beyond
// it). Returns true when the end marker was decoded.
bool LzmaDecoder::runLoop(const uint8_t*& inRef, const uint8_t* inLimit, size_t windowLimit) {
  RangeDecoder rc{range_, code_, inRef};
  uint8_t* const dict = window_.get();
  const size_t dictSize = windowSize_;
  size_t pos = pos_;
  bool full = full_;
  unsigned state = state_;
  uint32_t rep0 = rep0_, rep1 = rep1_, rep2 = rep2_, rep3 = rep3_;
  const unsigned lc = lc_, lpMask = lpMask_, pbMask = pbMask_;
  Probabilities& pr = *probs_;
  uint16_t* const literals = literalProbs_.data();
  bool endMark = false;
  const char* error = nullptr;

  while (pos < windowLimit && rc.in <= inLimit) {
    const unsigned posState = static_cast<unsigned>(pos) & pbMask;
    if (rc.bit(pr.isMatch[state][posState]) == 0) {
      unsigned prev = dict[(pos != 0 ? pos : dictSize) - 1];
      uint16_t* probs = literals + kLiteralCoderSize * (((static_cast<unsigned>(pos) & lpMask) << lc) + (prev >> (8 - lc)));
      unsigned symbol = 1;
      // Eight bits either way; a fixed count lets the compiler unroll.
      if (state < 7) {
        for (int i = 0; i < 8; ++i) symbol = (symbol << 1) | rc.bit(probs[symbol]);
      } else {
        size_t src = pos > rep0 ? pos - rep0 - 1 : pos + dictSize - rep0 - 1;
        unsigned matchByte = dict[src];
        unsigned offset = 0x100;
        for (int i = 0; i < 8; ++i) {
          matchByte <<= 1;
          unsigned matchBit = matchByte & offset;
          unsigned b = rc.bit(probs[offset + matchBit + symbol]);
          symbol = (symbol << 1) | b;
          offset &= b ? matchBit : ~matchBit;
        }
      }
      dict[pos++] = static_cast<uint8_t>(symbol);
      state = kLiteralNextState[state];
      continue;
    }

    unsigned len;
    if (rc.bit(pr.isRep[state]) == 0) {
      len = DecodeLength(rc, pr.len, posState);
      state = state < 7 ? 7 : 10;
      unsigned slot = rc.tree<6>(pr.posSlot[len < kLenToPosStates ? len : kLenToPosStates - 1]);
      uint32_t dist;
      if (slot < 4) {
        dist = slot;
      } else {
        unsigned directBits = (slot >> 1) - 1;
        dist = (2 | (slot & 1)) << directBits;
        if (slot < kEndPosModelIndex) {
          dist += rc.reverseTree(pr.posSpecial + dist - slot, directBits);
        } else {
          dist += rc.direct(directBits - kAlignBits) << kAlignBits;
          dist += rc.reverseTree(pr.align, kAlignBits);
          if (dist == 0xFFFFFFFFu) {
            endMark = true;
            break;
          }
        }
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = dist;
    } else {
      if (rc.bit(pr.isRepG0[state]) == 0) {
        if (rc.bit(pr.isRep0Long[state][posState]) == 0) {
          if (QM_UNLIKELY(!full && rep0 >= pos)) {
            error = "LZMA data repeats a byte before the start of the data";
            break;
          }
          state = state < 7 ? 9 : 11;
          size_t src = pos > rep0 ? pos - rep0 - 1 : pos + dictSize - rep0 - 1;
          dict[pos] = dict[src];
          ++pos;
          continue;
        }
      } else {
        uint32_t dist;
        if (rc.bit(pr.isRepG1[state]) == 0) {
          dist = rep1;
        } else {
          if (rc.bit(pr.isRepG2[state]) == 0) {
            dist = rep2;
          } else {
            dist = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = dist;
      }
      len = DecodeLength(rc, pr.repLen, posState);
      state = state < 7 ? 8 : 11;
    }

    if (QM_UNLIKELY(rep0 >= (full ? dictSize : pos))) {
      error = "LZMA match distance reaches before the start of the data";
      break;
    }
    size_t n = len + 2;
    size_t room = windowLimit - pos;
    if (n > room) {
      remainLen_ = n - room;
      n = room;
    }
    size_t src = pos > rep0 ? pos - rep0 - 1 : pos + dictSize - rep0 - 1;
    uint8_t* d = dict + pos;
    pos += n;
    if (QM_LIKELY(src + n <= dictSize)) {
      const uint8_t* s = dict + src;
      if (rep0 >= 7) {
        // Distance 8 or more: 8-byte steps never read what they write. The last
        // step may run up to 7 bytes past the match (see kCopySlack).
        uint8_t* const end = d + n;
        do {
          std::memcpy(d, s, 8);
          d += 8;
          s += 8;
        } while (d < end);
      } else if (rep0 == 0) {
        std::memset(d, *s, n);
      } else {
        do *d++ = *s++; while (--n);
      }
    } else {
      do {
        *d++ = dict[src];
        if (++src == dictSize) src = 0;
      } while (--n);
    }
  }

  range_ = rc.range;
  code_ = rc.code;
  inRef = rc.in;
  pos_ = pos;
  full_ = full;
  state_ = state;
  rep0_ = rep0;
  rep1_ = rep1;
  rep2_ = rep2;
  rep3_ = rep3;
  if (error) Fail(ErrorKind::DataError, error);
  return endMark;
}

}  // namespace qm::archive
