// The PPMd decoder against folders 7zz made at several orders and memory sizes
// (the small ones fill up and start the model over), fed in awkward pieces, and
// against damaged streams and properties that lie.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive/archive_error.h"
#include "archive/ppmd_decoder.h"
#include "choppy_source.h"
#include "stream_testing.h"
#include "test_support.h"

namespace qm::archive {
namespace {

using Bytes = std::vector<uint8_t>;

// The packed data of a one-folder archive with plain headers: from the end of
// the signature header to the header.
Bytes PackedData(const Bytes& archive) {
  uint64_t headerOffset = 0;
  for (int i = 7; i >= 0; --i) headerOffset = (headerOffset << 8) | archive.at(12 + i);
  return Bytes(archive.begin() + 32, archive.begin() + 32 + static_cast<ptrdiff_t>(headerOffset));
}

Bytes Decode(const Bytes& packed, const PpmdProperties& props, uint64_t size, uint32_t seed, size_t piece) {
  test::ChoppySource source(packed, seed, piece);
  PpmdStream s(source, props, size);
  return test::Drain(s, seed, 70000);
}

struct Model {
  const char* archive;
  PpmdProperties props;
};
const Model kModels[] = {
    {"ppmd_o2.7z", {2, 64 << 10}},
    {"ppmd_o6.7z", {6, 1 << 20}},
    {"ppmd_o16.7z", {16, 256 << 10}},
    {"ppmd_o32.7z", {32, 16 << 20}},
};

class PpmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::CorpusDir().empty()) GTEST_SKIP() << "QM_ARCHIVE_CORPUS is not set (run through ctest)";
  }
};

TEST_F(PpmdTest, DecodesEveryOrderAndMemorySizeFromChoppyInput) {
  const Bytes data = test::ReadRawStream("in/sample.dat");
  uint32_t seed = 1;
  for (const Model& m : kModels) {
    const Bytes packed = PackedData(test::ReadRawStream(m.archive));
    for (size_t piece : {size_t{1}, size_t{4096}}) {
      SCOPED_TRACE(::testing::Message() << m.archive << ", pieces of up to " << piece);
      EXPECT_TRUE(Decode(packed, m.props, data.size(), ++seed, piece) == data);
    }
  }
}

// PPMd has no check of its own (the folder's CRC catches wrong data): damage
// gives wrong bytes or a DataError, never a crash or a hang.
TEST_F(PpmdTest, DamagedStreamsFailCleanly) {
  const Bytes data = test::ReadRawStream("in/sample.dat");
  const Bytes packed = PackedData(test::ReadRawStream("ppmd_o6.7z"));
  std::mt19937 rng(23);
  int truncatedFailures = 0;
  for (int trial = 0; trial < 30; ++trial) {
    const Bytes broken = test::Damaged(packed, trial, rng);
    try {
      Decode(broken, kModels[1].props, data.size(), trial, 5000);
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DataError) << e.what();
      truncatedFailures += trial % 3 == 0;
    }
  }
  EXPECT_EQ(truncatedFailures, 10) << "every truncated stream fails";
}

TEST_F(PpmdTest, PropertiesAndSizesThatLieFailCleanly) {
  const Bytes data = test::ReadRawStream("in/sample.dat");
  const Bytes packed = PackedData(test::ReadRawStream("ppmd_o6.7z"));
  enum Outcome { Fails, FailsOrDiffers, Same };
  struct Case {
    const char* what;
    PpmdProperties props;
    uint64_t size;
    Outcome outcome;
  };
  const Case cases[] = {
      {"stated size too large", {6, 1 << 20}, data.size() + 100000, Fails},
      // The encoder's model filled its memory and started over; this one
      // starts over at other points.
      {"memory size smaller than the encoder's", {6, 64 << 10}, data.size(), FailsOrDiffers},
      // Never filled, more memory changes nothing.
      {"memory size larger than the encoder's", {6, 8 << 20}, data.size(), Same},
      {"another order", {16, 1 << 20}, data.size(), FailsOrDiffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const Bytes out = Decode(packed, c.props, c.size, 5, 3000);
      EXPECT_NE(c.outcome, Fails) << "no error";
      EXPECT_EQ(out == data, c.outcome == Same);
    } catch (const ArchiveError& e) {
      EXPECT_NE(c.outcome, Same) << e.what();
      EXPECT_EQ(e.kind(), ErrorKind::DataError) << e.what();
    }
  }
}

}  // namespace
}  // namespace qm::archive
