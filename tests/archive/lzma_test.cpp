// The LZMA and LZMA2 decoders against streams made by liblzma (an independent
// encoder), fed and drained in awkward pieces to exercise resumption.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "archive/archive_error.h"
#include "archive/lzma_decoder.h"
#include "archive/lzma_stream.h"
#include "choppy_source.h"

namespace qm::archive {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(const std::string& kind, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  if (kind == "random") {
    for (auto& x : b) x = static_cast<uint8_t>(rng());
  } else if (kind == "zeros") {
    std::fill(b.begin(), b.end(), 0);
  } else if (kind == "text") {
    static const char* words[] = {"setup ", "engine ", "archive ", "folder ", "the ", "of ", "file\n", "42 "};
    size_t i = 0;
    while (i < size) {
      const char* w = words[rng() % 8];
      for (const char* p = w; *p && i < size; ++p) b[i++] = static_cast<uint8_t>(*p);
    }
  } else {  // mixed: runs, repeats at many distances, noise
    for (size_t i = 0; i < size; ++i) {
      uint32_t r = rng() % 100;
      if (r < 40 && i > 300) b[i] = b[i - 1 - rng() % 300];
      else if (r < 60) b[i] = static_cast<uint8_t>(i / 97);
      else b[i] = static_cast<uint8_t>(rng());
    }
  }
  return b;
}

// Raw LZMA1 (with end marker) or LZMA2 stream made by liblzma.
Bytes Encode(const Bytes& data, bool lzma2, unsigned lc, unsigned lp, unsigned pb, uint32_t dict) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  opt.lc = lc;
  opt.lp = lp;
  opt.pb = pb;
  opt.dict_size = dict;
  lzma_filter filters[] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&strm, filters), LZMA_OK);
  Bytes out(data.size() + data.size() / 2 + 1024);
  strm.next_in = data.data();
  strm.avail_in = data.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - strm.avail_out);
  lzma_end(&strm);
  return out;
}

Bytes Drain(InStream& s, uint32_t seed, size_t maxRead) {
  std::mt19937 rng(seed);
  Bytes out, buf(maxRead);
  for (;;) {
    size_t n = s.read(buf.data(), 1 + rng() % maxRead);
    if (n == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
}

struct StreamCase {
  const char* kind;
  size_t size;
  unsigned lc, lp, pb;
  uint32_t dict;
};

const StreamCase kCases[] = {
    {"text", 300000, 3, 0, 2, 1 << 20},  {"mixed", 400000, 0, 2, 0, 1 << 16},
    {"mixed", 200000, 4, 0, 4, 4096},     {"random", 150000, 3, 0, 2, 1 << 20},
    {"zeros", 1 << 20, 3, 0, 2, 1 << 16}, {"text", 1, 3, 0, 2, 1 << 16},
    {"mixed", 5000, 1, 3, 1, 1 << 16},
};

TEST(LzmaTest, DecodesLiblzmaStreamsFromChoppyInput) {
  uint32_t seed = 1;
  for (const StreamCase& c : kCases) {
    for (bool lzma2 : {false, true}) {
      if (lzma2 && c.lc + c.lp > 4) continue;
      SCOPED_TRACE(::testing::Message() << c.kind << " " << c.size << (lzma2 ? " LZMA2" : " LZMA") << " lc" << c.lc << " lp" << c.lp << " pb" << c.pb);
      const Bytes data = Sample(c.kind, c.size, seed);
      const Bytes packed = Encode(data, lzma2, c.lc, c.lp, c.pb, c.dict);
      // Windows from tiny (wrapping often) to the whole output.
      for (uint64_t window : {uint64_t{c.dict}, uint64_t{c.size}}) {
        for (size_t piece : {size_t{1}, size_t{7}, size_t{100000}}) {
          test::ChoppySource source(packed, ++seed, piece);
          Bytes out;
          if (lzma2) {
            Lzma2Stream s(source, data.size(), window);
            out = Drain(s, seed, 70000);
          } else {
            LzmaProperties props{c.lc, c.lp, c.pb, c.dict};
            LzmaStream s(source, props, data.size(), window);
            out = Drain(s, seed, 70000);
          }
          ASSERT_EQ(out.size(), data.size()) << "window " << window << " piece " << piece;
          ASSERT_TRUE(out == data) << "window " << window << " piece " << piece;
        }
      }
    }
  }
}

TEST(LzmaTest, CoreResumesAtAnyInputAndOutputBoundary) {
  const Bytes data = Sample("mixed", 120000, 7);
  const Bytes packed = Encode(data, false, 3, 0, 2, 1 << 16);
  std::mt19937 rng(3);
  LzmaDecoder dec(data.size());
  LzmaProperties props;
  dec.setProperties(props);
  dec.resetState();
  size_t given = 0, used = 0;  // input offered so far / consumed
  while (dec.position() < data.size()) {
    given = std::min(packed.size(), given + rng() % 90);
    const size_t limit = std::min(data.size(), dec.position() + rng() % 5000);
    LzmaDecoder::Result r = dec.decode(packed.data() + used, given - used, given == packed.size(), limit);
    used += r.consumed;
    ASSERT_NE(r.status, LzmaDecoder::Status::EndMark);
  }
  EXPECT_TRUE(std::equal(data.begin(), data.end(), dec.window()));
}

TEST(LzmaTest, DamagedOrTruncatedStreamsFailWithoutCrashing) {
  const Bytes data = Sample("text", 100000, 11);
  for (bool lzma2 : {false, true}) {
    const Bytes packed = Encode(data, lzma2, 3, 0, 2, 1 << 16);
    std::mt19937 rng(lzma2 ? 5 : 6);
    for (int trial = 0; trial < 60; ++trial) {
      Bytes broken = packed;
      if (trial % 3 == 0) {
        broken.resize(rng() % packed.size());
      } else {
        for (int k = 0; k < 1 + trial % 4; ++k) broken[rng() % broken.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      }
      test::ChoppySource source(broken, trial, 5000);
      try {
        if (lzma2) {
          Lzma2Stream s(source, data.size(), 1 << 16);
          Drain(s, trial, 9000);
        } else {
          LzmaStream s(source, LzmaProperties{3, 0, 2, 1 << 16}, data.size(), 1 << 16);
          Drain(s, trial, 9000);
        }
      } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::DataError) << e.what();
      }
    }
  }
}

TEST(LzmaTest, StoredLzma2ChunksOfIncompressibleData) {
  const Bytes data = Sample("random", 1 << 20, 21);
  const Bytes packed = Encode(data, true, 3, 0, 2, 1 << 20);
  ASSERT_EQ(packed[0], 1) << "liblzma stores random data in uncompressed chunks";
  test::ChoppySource source(packed, 1, 1 << 16);
  Lzma2Stream s(source, data.size(), 1 << 20);
  EXPECT_TRUE(Drain(s, 2, 1 << 17) == data);
}

}  // namespace
}  // namespace qm::archive
