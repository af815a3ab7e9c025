// Branch converters and delta: known conversions, and the same result however
// the data is cut into pieces (the converters keep state across calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "archive/filters.h"
#include "choppy_source.h"

namespace qm::archive {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes DecodeWhole(Filter& f, Bytes data) {
  size_t done = f.decode(data.data(), data.size());
  (void)done;  // the undecided tail passes unchanged at the end of the stream
  return data;
}

TEST(FiltersTest, KnownConversions) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Filter>()> make;
    Bytes input, output;
  };
  const Case cases[] = {
      // CALL at 0 to absolute 0x105: relative 0x100 after the 5-byte instruction.
      {"x86 call", [] { return std::make_unique<X86Filter>(); }, Cat({{0xE8}, Le32(0x105), {0x90, 0x90, 0x90, 0x90}}),
       Cat({{0xE8}, Le32(0x100), {0x90, 0x90, 0x90, 0x90}})},
      // A negative target: the top byte becomes FF again.
      {"x86 jump back", [] { return std::make_unique<X86Filter>(); },
       Cat({{0x90, 0x90, 0xE9}, Le32(0xFFFFFFF7), {0, 0, 0, 0}}), Cat({{0x90, 0x90, 0xE9}, Le32(0xFFFFFFF0), {0, 0, 0, 0}})},
      // A top byte other than 00/FF was never converted.
      {"x86 no address", [] { return std::make_unique<X86Filter>(); }, Cat({{0xE8}, Le32(0x12345678), {0, 0, 0, 0}}),
       Cat({{0xE8}, Le32(0x12345678), {0, 0, 0, 0}})},
      // BL at 0x1000 to 0x2000: the stored absolute word index 0x800 becomes +0x400.
      {"arm64 bl", [] { return std::make_unique<Arm64Filter>(); }, Cat({Bytes(0x1000, 0), Le32(0x94000000 | 0x800)}),
       Cat({Bytes(0x1000, 0), Le32(0x94000000 | 0x400)})},
      // The start offset counts as the position of the first byte.
      {"arm64 start offset", [] { return std::make_unique<Arm64Filter>(0x1000); }, Le32(0x94000000 | 0x800),
       Le32(0x94000000 | 0x400)},
      {"delta 1", [] { return std::make_unique<DeltaFilter>(1); }, Bytes{5, 1, 1, 0xFE}, Bytes{5, 6, 7, 5}},
      {"delta 2", [] { return std::make_unique<DeltaFilter>(2); }, Bytes{1, 2, 1, 1, 1, 1}, Bytes{1, 2, 2, 3, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = c.make();
    EXPECT_EQ(DecodeWhole(*f, c.input), c.output);
  }
}

TEST(FiltersTest, PiecesDecodeLikeTheWhole) {
  // Code-like noise: many branch opcodes near each other and 00/FF bytes, so that
  // the x86 converter's look-back over earlier opcodes matters.
  std::mt19937 rng(9);
  Bytes data(200000);
  const uint8_t picks[] = {0xE8, 0xE9, 0x0F, 0x80, 0x00, 0xFF, 0x00, 0xFF, 0x94, 0x90};
  for (auto& b : data) b = (rng() % 10 < 6) ? picks[rng() % 10] : static_cast<uint8_t>(rng());
  const std::function<std::unique_ptr<Filter>()> makers[] = {
      [] { return std::make_unique<X86Filter>(); },
      [] { return std::make_unique<Arm64Filter>(); },
      [] { return std::make_unique<Arm64Filter>(0x4000); },
      [] { return std::make_unique<BranchFilter>(DecodeArm, 0); },
      [] { return std::make_unique<BranchFilter>(DecodeArmThumb, 2); },
      [] { return std::make_unique<BranchFilter>(DecodePowerPc, 0); },
      [] { return std::make_unique<BranchFilter>(DecodeSparc, 0); },
      [] { return std::make_unique<BranchFilter>(DecodeIa64, 16); },
      [] { return std::make_unique<BranchFilter>(DecodeRiscV, 0); },
      [] { return std::make_unique<DeltaFilter>(4); },
      [] { return std::make_unique<DeltaFilter>(256); },
  };
  for (size_t i = 0; i < std::size(makers); ++i) {
    SCOPED_TRACE(i);
    auto whole = makers[i]();
    const Bytes expected = DecodeWhole(*whole, data);
    test::ChoppySource source(data, static_cast<uint32_t>(i), 37);
    FilterStream stream(source, makers[i]());
    Bytes got, buf(1000);
    std::mt19937 sizes(77);
    for (;;) {
      size_t n = stream.read(buf.data(), 1 + sizes() % buf.size());
      if (n == 0) break;
      got.insert(got.end(), buf.begin(), buf.begin() + n);
    }
    EXPECT_TRUE(got == expected);
  }
}

}  // namespace
}  // namespace qm::archive
