#include "archive/filters.h"

#include <algorithm>
#include <cstring>

namespace qm::archive {
namespace {

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void SetLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A converted address keeps a most significant byte of 00 or FF: only those were
// converted, so only those are converted back.
bool IsAddressTopByte(uint8_t b) { return b == 0 || b == 0xFF; }

}  // namespace

// The encoder skipped E8/E9 bytes that follow closely after another E8/E9 in
// patterns unlikely to be real calls; prevMask_ remembers the E8/E9 bytes among
// the last few positions so the decoder makes the same choice.
size_t X86Filter::decode(uint8_t* data, size_t size) {
  static const bool kMaskAllowed[8] = {true, true, true, false, true, false, false, false};
  static const unsigned kMaskToBitNumber[8] = {0, 1, 2, 2, 3, 3, 3, 3};
  if (size < 5) return 0;
  const size_t limit = size - 5;
  size_t i = 0;
  while (i <= limit) {
    uint8_t b = data[i];
    if (b != 0xE8 && b != 0xE9) {
      ++i;
      continue;
    }
    const uint32_t here = ip_ + static_cast<uint32_t>(i);
    const uint32_t offset = here - prevPos_;
    prevPos_ = here;
    if (offset > 5) {
      prevMask_ = 0;
    } else {
      for (uint32_t k = 0; k < offset; ++k) {
        prevMask_ &= 0x77;
        prevMask_ <<= 1;
      }
    }
    b = data[i + 4];
    if (IsAddressTopByte(b) && kMaskAllowed[(prevMask_ >> 1) & 7] && (prevMask_ >> 1) < 0x10) {
      uint32_t src = GetLe32(data + i + 1);
      uint32_t dest;
      for (;;) {
        dest = src - (here + 5);
        if (prevMask_ == 0) break;
        const unsigned index = kMaskToBitNumber[prevMask_ >> 1] * 8;
        b = static_cast<uint8_t>(dest >> (24 - index));
        if (!IsAddressTopByte(b)) break;
        src = dest ^ ((1u << (32 - index)) - 1);
      }
      dest = (dest & 0x00FFFFFFu) | ((dest & 0x01000000u) ? 0xFF000000u : 0);
      SetLe32(data + i + 1, dest);
      i += 5;
      prevMask_ = 0;
    } else {
      ++i;
      prevMask_ |= 1;
      if (IsAddressTopByte(b)) prevMask_ |= 0x10;
    }
  }
  ip_ += static_cast<uint32_t>(i);
  return i;
}

size_t Arm64Filter::decode(uint8_t* data, size_t size) {
  size &= ~size_t{3};
  for (size_t i = 0; i < size; i += 4) {
    const uint32_t pc = pc_ + static_cast<uint32_t>(i);
    uint32_t instr = GetLe32(data + i);
    if ((instr >> 26) == 0x25) {
      // BL: 26-bit word offset.
      instr = 0x94000000u | ((instr - (pc >> 2)) & 0x03FFFFFFu);
      SetLe32(data + i, instr);
    } else if ((instr & 0x9F000000u) == 0x90000000u) {
      // ADRP: 21-bit page offset split into immlo (bits 29-30) and immhi (5-23).
      // Only values within +-512 MiB were converted.
      const uint32_t src = ((instr >> 29) & 3) | ((instr >> 3) & 0x001FFFFCu);
      if (((src + 0x00020000u) & 0x001C0000u) != 0) continue;
      const uint32_t dest = src - (pc >> 12);
      instr &= 0x9000001Fu;
      instr |= (dest & 3) << 29;
      instr |= (dest & 0x0003FFFCu) << 3;
      instr |= (0u - (dest & 0x00020000u)) & 0x00E00000u;
      SetLe32(data + i, instr);
    }
  }
  pc_ += static_cast<uint32_t>(size);
  return size;
}

size_t DeltaFilter::decode(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = static_cast<uint8_t>(data[i] + history_[static_cast<uint8_t>(index_ - distance_)]);
    history_[index_++] = b;
    data[i] = b;
  }
  return size;
}

FilterStream::FilterStream(InStream& source, std::unique_ptr<Filter> filter)
    : source_(source), filter_(std::move(filter)), buf_(1 << 16) {}

size_t FilterStream::read(uint8_t* dst, size_t size) {
  const uint8_t* data;
  size_t n = peek(data, size);
  std::memcpy(dst, data, n);
  return n;
}

size_t FilterStream::peek(const uint8_t*& data, size_t maxSize) {
  for (;;) {
    if (readPos_ < ready_) {
      size_t n = std::min(maxSize, ready_ - readPos_);
      data = buf_.data() + readPos_;
      readPos_ += n;
      return n;
    }
    // Everything decoded is handed out: keep the undecided tail and read on.
    std::memmove(buf_.data(), buf_.data() + ready_, filled_ - ready_);
    filled_ -= ready_;
    ready_ = readPos_ = 0;
    if (ended_) {
      if (filled_ == 0) return 0;
      ready_ = filled_;
      continue;
    }
    size_t got = source_.read(buf_.data() + filled_, buf_.size() - filled_);
    if (got == 0) {
      ended_ = true;
      continue;
    }
    filled_ += got;
    ready_ = filter_->decode(buf_.data(), filled_);
  }
}

}  // namespace qm::archive
