// The BZip2 decoder against streams 7zz made (several blocks; two streams
// joined), fed in awkward pieces, and against damaged and lying streams.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive/archive_error.h"
#include "archive/bzip2_decoder.h"
#include "choppy_source.h"
#include "stream_testing.h"
#include "test_support.h"

namespace qm::archive {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(const Bytes& a, const Bytes& b) {
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// Feeds `packed` to the decoder through a ChoppySource whose reads hand out at most `piece` bytes
// each, with sizes drawn from `seed`. `size` is the uncompressed size the decoder is told to
// expect, and the result is whatever test::Drain collects from the stream.
Bytes Decode(const Bytes& packed, uint64_t size, uint32_t seed, size_t piece) {
  test::ChoppySource source(packed, seed, piece);
  Bzip2Stream s(source, size);
  return test::Drain(s, seed, 70000);
}

// Every test here reads its input and packed streams from the corpus directory, so without it the
// tests are skipped rather than failed.
class Bzip2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::CorpusDir().empty()) GTEST_SKIP() << "QM_ARCHIVE_CORPUS is not set (run through ctest)";
  }
};

TEST_F(Bzip2Test, DecodesStreamsAndJoinedStreamsFromChoppyInput) {
  const Bytes sample = test::ReadRawStream("in/sample.dat"), second = test::ReadRawStream("in/second.txt");
  const Bytes packedSample = test::ReadRawStream("sample.bz2"), packedSecond = test::ReadRawStream("second.bz2");
  struct Case {
    const char* what;
    Bytes packed, data;
  };
  // The joined case puts a second complete stream, with its own header, right after the first
  // one's end marker. The decoder has to carry on into it to reach the combined size.
  const Case cases[] = {
      {"several blocks", packedSample, sample},
      {"one block", packedSecond, second},
      {"two streams", Cat(packedSample, packedSecond), Cat(sample, second)},
  };
  // The seed is incremented before each decode, so the nine case and piece combinations use seeds
  // 2 to 10 and each gets its own split pattern.
  uint32_t seed = 1;
  for (const Case& c : cases) {
    // With a piece size of 1, every read yields a single byte and so crosses every boundary. 333
    // gives uneven middle-sized pieces, and 1 MiB lets reads take large pieces.
    for (size_t piece : {size_t{1}, size_t{333}, size_t{1} << 20}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", pieces of up to " << piece);
      EXPECT_TRUE(Decode(c.packed, c.data.size(), ++seed, piece) == c.data);
    }
  }
}

// Every block and stream carries a CRC: damage fails, it never passes unseen.
TEST_F(Bzip2Test, DamagedStreamsFailAndNeverDecodeWrongly) {
  const Bytes data = test::ReadRawStream("in/sample.dat");
  const Bytes packed = test::ReadRawStream("sample.bz2");
  std::mt19937 rng(17);
  // The rng is seeded with 17, so each of the 60 damaged variants is the same on every run.
  for (int trial = 0; trial < 60; ++trial) {
    const Bytes broken = test::Damaged(packed, trial, rng);
    try {
      // Damage that the decoder gets past must still give exactly the original bytes. Any
      // exception other than ArchiveError escapes the try block and fails the test.
      const Bytes out = Decode(broken, data.size(), trial, 5000);
      EXPECT_TRUE(out == data) << "trial " << trial << " decoded damaged data without an error";
    } catch (const ArchiveError& e) {
      EXPECT_TRUE(e.kind() == ErrorKind::DataError || e.kind() == ErrorKind::UnsupportedMethod) << e.what();
    }
  }
}

TEST_F(Bzip2Test, SizesThatLieFailCleanly) {
  const Bytes second = test::ReadRawStream("in/second.txt");
  const Bytes packed = test::ReadRawStream("second.bz2");
  Bytes smallBlocks = packed;
  // Byte 3 of a bzip2 stream is the block-size digit after "BZh". '1' declares blocks of at most
  // 100,000 bytes.
  smallBlocks[3] = '1';  // its 200 KB block claims to fit in 100 KB
  struct Case {
    const char* what;
    Bytes packed;
    uint64_t size;
  };
  const Case cases[] = {
      {"stated size too large", packed, second.size() + 1},
      {"stated size too small", packed, second.size() - 1},
      {"stated size of an empty stream", {}, 10},
      {"block larger than the stream's block size", smallBlocks, second.size()},
      {"no stream header", Bytes(packed.begin() + 4, packed.end()), second.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Decode(c.packed, c.size, 3, 1000);
      // This line is reached only if Decode returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
      // Unlike random damage, every one of these lies must be reported as DataError.
      EXPECT_EQ(e.kind(), ErrorKind::DataError) << e.what();
    }
  }
}

}  // namespace
}  // namespace qm::archive
