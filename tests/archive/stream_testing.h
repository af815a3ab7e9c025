// Helpers for the decoder tests: draining a stream in reads of random size, and
// damaged copies of a packed stream.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "archive/streams.h"

namespace qm::archive::test {

// Everything the stream gives, read in pieces of 1 to maxRead bytes.
inline std::vector<uint8_t> Drain(InStream& s, uint32_t seed, size_t maxRead) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out, buf(maxRead);
  for (;;) {
    size_t n = s.read(buf.data(), 1 + rng() % maxRead);
    if (n == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
}

// Trial n of a damage run: every third one cut short, the others with one to four
// bytes flipped.
inline std::vector<uint8_t> Damaged(const std::vector<uint8_t>& packed, int trial, std::mt19937& rng) {
  std::vector<uint8_t> broken = packed;
  if (trial % 3 == 0) {
    broken.resize(rng() % packed.size());
  } else {
    for (int k = 0; k < 1 + trial % 4; ++k) broken[rng() % broken.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
  }
  return broken;
}

}  // namespace qm::archive::test
