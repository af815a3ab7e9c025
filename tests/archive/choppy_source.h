// An input stream that hands out its bytes in pieces of random size, so a
// decoder is fed across every possible boundary of its input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "archive/streams.h"

namespace qm::archive::test {

class ChoppySource : public InStream {
 public:
  ChoppySource(const std::vector<uint8_t>& data, uint32_t seed, size_t maxPiece)
      : data_(data), rng_(seed), maxPiece_(maxPiece) {}
  size_t read(uint8_t* dst, size_t size) override {
    size_t n = std::min({size, data_.size() - pos_, 1 + rng_() % maxPiece_});
    std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
  std::mt19937 rng_;
  size_t maxPiece_;
};

}  // namespace qm::archive::test
