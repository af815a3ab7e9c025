// Reversible filters that 7z applies before compression (branch converters for
// executable code, delta for tables of samples), and a stream that runs one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/streams.h"

namespace qm::archive {

class Filter {
 public:
  virtual ~Filter() = default;
  // Decodes data[0, size) in place as far as it can be decided; returns how many
  // leading bytes are final. The rest is offered again with the following bytes.
  // At the end of the stream the remaining bytes pass unchanged.
  virtual size_t decode(uint8_t* data, size_t size) = 0;
};

// x86 BCJ: relative CALL/JMP targets (E8/E9) were made absolute.
class X86Filter : public Filter {
 public:
  size_t decode(uint8_t* data, size_t size) override;

 private:
  uint32_t ip_ = 0;
  uint32_t prevPos_ = 0u - 5;  // position of the last E8/E9 seen
  uint32_t prevMask_ = 0;      // which of the bytes before it were E8/E9 too
};

// ARM64: BL and ADRP immediates were made absolute.
class Arm64Filter : public Filter {
 public:
  explicit Arm64Filter(uint32_t startOffset = 0) : pc_(startOffset) {}
  size_t decode(uint8_t* data, size_t size) override;

 private:
  uint32_t pc_;
};

// The branch converters of other processors: each found the branch (or
// address-forming) instructions of its processor and made their relative targets
// absolute. A converter function decodes data[0, size) in place, as if its first
// byte lay at stream position pc, and returns how many leading bytes are final.
using BranchConverter = size_t (*)(uint8_t* data, size_t size, uint32_t pc);
size_t DecodeArm(uint8_t* data, size_t size, uint32_t pc);       // BL, 24-bit word offset from pc + 8
size_t DecodeArmThumb(uint8_t* data, size_t size, uint32_t pc);  // the BL halfword pair, from pc + 4
size_t DecodePowerPc(uint8_t* data, size_t size, uint32_t pc);   // big-endian "bl" (opcode 18, AA=0, LK=1)
size_t DecodeSparc(uint8_t* data, size_t size, uint32_t pc);     // CALL within 22 bits of displacement
size_t DecodeIa64(uint8_t* data, size_t size, uint32_t pc);      // IP-relative branch slots of 16-byte bundles
// JAL with rd = ra, and AUIPC paired with the instruction after it that
// completes the address (the pair was stored in a swapped form).
size_t DecodeRiscV(uint8_t* data, size_t size, uint32_t pc);

class BranchFilter : public Filter {
 public:
  // startOffset: the stream position of the first byte when it was converted.
  BranchFilter(BranchConverter convert, uint32_t startOffset) : convert_(convert), pc_(startOffset) {}
  size_t decode(uint8_t* data, size_t size) override {
    const size_t n = convert_(data, size, pc_);
    pc_ += static_cast<uint32_t>(n);
    return n;
  }

 private:
  BranchConverter convert_;
  uint32_t pc_;
};

// Delta: each byte was replaced by its difference to the byte `distance` before.
class DeltaFilter : public Filter {
 public:
  explicit DeltaFilter(unsigned distance) : distance_(distance) {}
  size_t decode(uint8_t* data, size_t size) override;

 private:
  unsigned distance_;
  uint8_t history_[256] = {};
  uint8_t index_ = 0;
};

class FilterStream : public InStream {
 public:
  FilterStream(InStream& source, std::unique_ptr<Filter> filter);
  size_t read(uint8_t* dst, size_t size) override;
  size_t peek(const uint8_t*& data, size_t maxSize) override;

 private:
  InStream& source_;
  std::unique_ptr<Filter> filter_;
  std::vector<uint8_t> buf_;
  size_t readPos_ = 0;   // next byte to hand out
  size_t ready_ = 0;     // bytes [0, ready_) are decoded
  size_t filled_ = 0;    // bytes [0, filled_) are in the buffer
  bool ended_ = false;
};

}  // namespace qm::archive
