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
// absolute. pc_ is the stream position of the first byte not yet decoded, plus
// the start offset the coder properties may give.
class BranchFilter : public Filter {
 public:
  explicit BranchFilter(uint32_t startOffset) : pc_(startOffset) {}

 protected:
  uint32_t pc_;
};

// ARM (32-bit): BL instructions, a 24-bit word offset from pc + 8.
class ArmFilter : public BranchFilter {
 public:
  using BranchFilter::BranchFilter;
  size_t decode(uint8_t* data, size_t size) override;
};

// ARM Thumb: the BL pair of halfwords, a 22-bit halfword offset from pc + 4.
class ArmThumbFilter : public BranchFilter {
 public:
  using BranchFilter::BranchFilter;
  size_t decode(uint8_t* data, size_t size) override;
};

// PowerPC (big-endian): "bl" (opcode 18 with AA=0, LK=1).
class PowerPcFilter : public BranchFilter {
 public:
  using BranchFilter::BranchFilter;
  size_t decode(uint8_t* data, size_t size) override;
};

// SPARC: CALL instructions whose displacement fits in 22 bits.
class SparcFilter : public BranchFilter {
 public:
  using BranchFilter::BranchFilter;
  size_t decode(uint8_t* data, size_t size) override;
};

// IA-64: the IP-relative branch slots of 16-byte instruction bundles.
class Ia64Filter : public BranchFilter {
 public:
  using BranchFilter::BranchFilter;
  size_t decode(uint8_t* data, size_t size) override;
};

// RISC-V: JAL with rd = ra, and AUIPC paired with the instruction after it
// that completes the address (the pair was stored in a swapped form).
class RiscVFilter : public BranchFilter {
 public:
  using BranchFilter::BranchFilter;
  size_t decode(uint8_t* data, size_t size) override;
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
