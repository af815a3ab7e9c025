// An input stream that hands out its bytes in pieces of random size, so a
// decoder is fed across every possible boundary of its input. Rereadable, it
// also lets the decoder read handed-out bytes again, as a packed stream does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "archive/streams.h"

namespace qm::archive::test {

class ChoppySource : public InStream {
 public:
  ChoppySource(const std::vector<uint8_t>& data, uint32_t seed, size_t maxPiece, bool rereadable = false)
      : data_(data), rng_(seed), maxPiece_(maxPiece), rereadable_(rereadable) {}
  size_t read(uint8_t* dst, size_t size) override {
    size_t n = std::min({size, data_.size() - pos_, 1 + rng_() % maxPiece_});
    if (n == 0) return 0;
    std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  bool canReadAgain() const override { return rereadable_; }
  void readAgain(uint64_t offset, uint8_t* dst, size_t size) override {
    if (!rereadable_ || offset > pos_ || size > pos_ - offset) throw std::logic_error("read again beyond what was read");
    std::memcpy(dst, data_.data() + offset, size);
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
  std::mt19937 rng_;
  size_t maxPiece_;
  bool rereadable_;
};

}  // namespace qm::archive::test
