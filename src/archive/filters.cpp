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

uint32_t GetBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
         static_cast<uint32_t>(p[3]);
}

void SetBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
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

size_t DecodeArm(uint8_t* data, size_t size, uint32_t pc) {
  size &= ~size_t{3};
  for (size_t i = 0; i < size; i += 4) {
    if (data[i + 3] != 0xEB) continue;
    const uint32_t src = ((static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 1]) << 8) | data[i]) << 2;
    const uint32_t dest = (src - (pc + static_cast<uint32_t>(i) + 8)) >> 2;
    data[i + 2] = static_cast<uint8_t>(dest >> 16);
    data[i + 1] = static_cast<uint8_t>(dest >> 8);
    data[i] = static_cast<uint8_t>(dest);
  }
  return size;
}

size_t DecodeArmThumb(uint8_t* data, size_t size, uint32_t pc) {
  size_t i = 0;
  for (; i + 4 <= size; i += 2) {
    if ((data[i + 1] & 0xF8) != 0xF0 || (data[i + 3] & 0xF8) != 0xF8) continue;
    const uint32_t src = (((data[i + 1] & 7u) << 19) | (static_cast<uint32_t>(data[i]) << 11) | ((data[i + 3] & 7u) << 8) |
                          data[i + 2])
                         << 1;
    const uint32_t dest = (src - (pc + static_cast<uint32_t>(i) + 4)) >> 1;
    data[i + 1] = static_cast<uint8_t>(0xF0 | ((dest >> 19) & 7));
    data[i] = static_cast<uint8_t>(dest >> 11);
    data[i + 3] = static_cast<uint8_t>(0xF8 | ((dest >> 8) & 7));
    data[i + 2] = static_cast<uint8_t>(dest);
    i += 2;  // the second halfword of the pair is done too
  }
  return i;
}

size_t DecodePowerPc(uint8_t* data, size_t size, uint32_t pc) {
  size &= ~size_t{3};
  for (size_t i = 0; i < size; i += 4) {
    if ((data[i] >> 2) != 0x12 || (data[i + 3] & 3) != 1) continue;
    const uint32_t src = GetBe32(data + i) & 0x03FFFFFCu;
    const uint32_t dest = src - (pc + static_cast<uint32_t>(i));
    SetBe32(data + i, 0x48000000u | (dest & 0x03FFFFFCu) | 1);
  }
  return size;
}

size_t DecodeSparc(uint8_t* data, size_t size, uint32_t pc) {
  size &= ~size_t{3};
  for (size_t i = 0; i < size; i += 4) {
    const bool call = (data[i] == 0x40 && (data[i + 1] & 0xC0) == 0) || (data[i] == 0x7F && (data[i + 1] & 0xC0) == 0xC0);
    if (!call) continue;
    uint32_t dest = ((GetBe32(data + i) << 2) - (pc + static_cast<uint32_t>(i))) >> 2;
    // Sign-extend the 23-bit result into the 30-bit displacement.
    dest = (((0u - ((dest >> 22) & 1)) << 22) & 0x3FFFFFFFu) | (dest & 0x003FFFFFu) | 0x40000000u;
    SetBe32(data + i, dest);
  }
  return size;
}

size_t DecodeIa64(uint8_t* data, size_t size, uint32_t pc) {
  // Per bundle template: which of the three 41-bit slots hold branch units.
  static const uint8_t kBranchSlots[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  size &= ~size_t{15};
  for (size_t i = 0; i < size; i += 16) {
    const unsigned slots = kBranchSlots[data[i] & 0x1F];
    for (unsigned slot = 0; slot < 3; ++slot) {
      if (((slots >> slot) & 1) == 0) continue;
      const unsigned bitPos = 5 + 41 * slot;
      const unsigned bytePos = bitPos >> 3, bitRes = bitPos & 7;
      uint64_t instruction = 0;
      for (unsigned j = 0; j < 6; ++j) instruction |= static_cast<uint64_t>(data[i + bytePos + j]) << (8 * j);
      uint64_t norm = instruction >> bitRes;
      if (((norm >> 37) & 0xF) != 0x5 || ((norm >> 9) & 0x7) != 0) continue;
      uint32_t src = static_cast<uint32_t>((norm >> 13) & 0xFFFFF);
      src |= static_cast<uint32_t>((norm >> 36) & 1) << 20;
      src <<= 4;
      const uint32_t dest = (src - (pc + static_cast<uint32_t>(i))) >> 4;
      norm &= ~(uint64_t{0x8FFFFF} << 13);
      norm |= static_cast<uint64_t>(dest & 0xFFFFF) << 13;
      norm |= static_cast<uint64_t>(dest & 0x100000) << (36 - 20);
      instruction &= (uint64_t{1} << bitRes) - 1;
      instruction |= norm << bitRes;
      for (unsigned j = 0; j < 6; ++j) data[i + bytePos + j] = static_cast<uint8_t>(instruction >> (8 * j));
    }
  }
  return size;
}

size_t DecodeRiscV(uint8_t* data, size_t size, uint32_t pc) {
  size_t i = 0;
  while (i + 8 <= size) {
    const uint32_t here = pc + static_cast<uint32_t>(i);
    uint32_t inst = data[i];
    if (inst == 0xEF) {
      // JAL with rd = x1 or x5.
      const uint32_t b1 = data[i + 1];
      if ((b1 & 0x0D) != 0) {
        i += 2;
        continue;
      }
      uint32_t addr = ((b1 & 0xF0) << 13) | (static_cast<uint32_t>(data[i + 2]) << 9) | (static_cast<uint32_t>(data[i + 3]) << 1);
      addr -= here;
      data[i + 1] = static_cast<uint8_t>((b1 & 0x0F) | ((addr >> 8) & 0xF0));
      data[i + 2] = static_cast<uint8_t>(((addr >> 16) & 0x0F) | ((addr >> 7) & 0x10) | ((addr << 4) & 0xE0));
      data[i + 3] = static_cast<uint8_t>(((addr >> 4) & 0x7F) | ((addr >> 13) & 0x80));
      i += 4;
      continue;
    }
    if ((inst & 0x7F) != 0x17) {
      i += 2;
      continue;
    }
    // AUIPC.
    inst = GetLe32(data + i);
    uint32_t inst2;
    if (inst & 0xE80) {
      // rd is neither x0 nor x2: the encoder left a pair here in swapped form
      // only when it could be mistaken for a converted one.
      inst2 = GetLe32(data + i + 4);
      if ((((inst << 8) ^ (inst2 - 3)) & 0xF8003) != 0) {
        i += 6;
        continue;
      }
      const uint32_t addr = (inst & 0xFFFFF000u) + (inst2 >> 20);
      inst = 0x17 | (2 << 7) | (inst2 << 12);
      inst2 = addr;
    } else {
      // A converted pair: AUIPC x2 carrying the second instruction's register
      // fields, followed by the absolute address big-endian.
      const uint32_t rs1 = inst >> 27;
      if (static_cast<uint32_t>((inst - 0x3117) << 18) >= (rs1 & 0x1D)) {
        i += 4;
        continue;
      }
      uint32_t addr = GetBe32(data + i + 4);
      addr -= here;
      inst2 = (inst >> 12) | (addr << 20);
      inst = 0x17 | (rs1 << 7) | ((addr + 0x800) & 0xFFFFF000u);
    }
    SetLe32(data + i, inst);
    SetLe32(data + i + 4, inst2);
    i += 8;
  }
  return i;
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
