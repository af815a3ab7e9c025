// The LZMA and LZMA2 decoders against streams made by liblzma (an independent
// encoder), fed and drained in awkward pieces to exercise resumption.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/lzma_decoder.h"
#include "archive/lzma_stream.h"
#include "archive_builder.h"
#include "choppy_source.h"
#include "stream_testing.h"

namespace qm::archive {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Damaged;
using test::Drain;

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
      const Bytes broken = Damaged(packed, trial, rng);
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

// A piece of an LZMA2 stream made by Lzma2OfSegments().
struct Segment {
  bool stored;
  size_t size;
};

// Data for the segments: stored ones random, LZMA ones copied in short runs from
// up to maxDistance bytes back, so that they compress only by referring into
// what came before them.
Bytes SegmentData(const std::vector<Segment>& segments, size_t maxDistance, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data;
  for (const Segment& seg : segments) {
    const size_t end = data.size() + seg.size;
    while (data.size() < end) {
      if (seg.stored || data.empty()) {
        data.push_back(static_cast<uint8_t>(rng()));
        continue;
      }
      const size_t distance = 1 + rng() % std::min(maxDistance, data.size());
      for (size_t run = 20 + rng() % 300; run > 0 && data.size() < end; --run) data.push_back(data[data.size() - distance]);
    }
  }
  return data;
}

// An LZMA2 stream of `data` cut into the segments: stored ones as uncompressed
// chunks (the first of the stream resets the dictionary), LZMA ones encoded by
// liblzma with all data before them as preset dictionary, so that their chunks
// keep the dictionary and refer back into the stored chunks.
Bytes Lzma2OfSegments(const std::vector<Segment>& segments, const Bytes& data, uint32_t dict) {
  Bytes out;
  size_t at = 0;
  for (const Segment& seg : segments) {
    if (seg.stored) {
      for (size_t done = 0; done < seg.size;) {
        const size_t n = std::min<size_t>(seg.size - done, 1 << 16);
        out.push_back(at + done == 0 ? 1 : 2);
        out.push_back(static_cast<uint8_t>((n - 1) >> 8));
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), data.begin() + at + done, data.begin() + at + done + n);
        done += n;
      }
    } else {
      lzma_options_lzma opt;
      lzma_lzma_preset(&opt, 6);
      opt.dict_size = dict;
      opt.preset_dict = at > 0 ? data.data() : nullptr;
      opt.preset_dict_size = static_cast<uint32_t>(at);
      lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
      lzma_stream strm = LZMA_STREAM_INIT;
      EXPECT_EQ(lzma_raw_encoder(&strm, filters), LZMA_OK);
      Bytes part(seg.size + seg.size / 2 + 1024);
      strm.next_in = data.data() + at;
      strm.avail_in = seg.size;
      strm.next_out = part.data();
      strm.avail_out = part.size();
      EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
      part.resize(part.size() - strm.avail_out - 1);  // without the end marker
      lzma_end(&strm);
      // Proof that the chunk refers back: its data is random otherwise.
      EXPECT_LT(part.size(), seg.size / 2);
      if (at > 0) {
        EXPECT_EQ(part[0] & 0xE0, 0xC0) << "an LZMA chunk that keeps the dictionary";
      }
      out.insert(out.end(), part.begin(), part.end());
    }
    at += seg.size;
  }
  out.push_back(0);
  return out;
}

// Stored chunks go into the window, or, from a source that can be read again,
// straight to the reader and into the window only when an LZMA chunk follows
// that can reach them. Either way a following LZMA chunk must find them, also
// where they wrap around the window and where older ones fell out of it.
TEST(LzmaTest, LzmaChunksReferToStoredChunksBeforeThem) {
  const uint32_t dict = 1 << 16;
  const std::vector<Segment> segments = {{true, 100000}, {false, 30000}, {true, 70000}, {false, 20000},
                                         {true, 5000},   {false, 10000}, {true, 140000}, {false, 9000}};
  const Bytes data = SegmentData(segments, dict - 1, 4);
  const Bytes packed = Lzma2OfSegments(segments, data, dict);
  uint32_t seed = 100;
  for (uint64_t window : {uint64_t{dict}, uint64_t{data.size()}}) {
    for (bool rereadable : {false, true}) {
      for (size_t piece : {size_t{1}, size_t{7}, size_t{100000}}) {
        test::ChoppySource source(packed, ++seed, piece, rereadable);
        Lzma2Stream s(source, data.size(), window);
        const Bytes out = Drain(s, seed, 1 << 18);
        ASSERT_TRUE(out == data) << "window " << window << " rereadable " << rereadable << " piece " << piece;
      }
    }
    MemoryFile file(packed.data(), packed.size());
    PackStream pack(file, 0, packed.size());
    Lzma2Stream s(pack, data.size(), window);
    ASSERT_TRUE(Drain(s, 7, 1 << 18) == data) << "window " << window << " from a packed stream";
  }
}

TEST(LzmaTest, DamagedStoredAndLzmaChunksFailWithoutCrashing) {
  const uint32_t dict = 1 << 16;
  const std::vector<Segment> segments = {{true, 90000}, {false, 20000}, {true, 40000}, {false, 8000}};
  const Bytes data = SegmentData(segments, dict - 1, 12);
  const Bytes packed = Lzma2OfSegments(segments, data, dict);
  std::mt19937 rng(13);
  for (int trial = 0; trial < 60; ++trial) {
    const Bytes broken = Damaged(packed, trial, rng);
    test::ChoppySource source(broken, trial, 5000, trial % 2 == 0);
    try {
      Lzma2Stream s(source, data.size(), dict);
      Drain(s, trial, 1 << 18);
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DataError) << e.what();
    }
  }
}

class MemorySink : public ExtractSink {
 public:
  Bytes data;
  bool committed = false;

  std::unique_ptr<EntryWriter> open(size_t) override { return std::make_unique<Writer>(*this); }

 private:
  struct Writer : EntryWriter {
    explicit Writer(MemorySink& sink) : sink(sink) {}
    void write(const uint8_t* p, size_t n) override { sink.data.insert(sink.data.end(), p, p + n); }
    void commit() override { sink.committed = true; }
    MemorySink& sink;
  };
};

// The largest dictionary a stream may declare, in a folder of a few kilobytes:
// the window is the folder's size, far below what the process may hold, and
// still reaches all that an LZMA chunk can refer to.
TEST(LzmaTest, SmallFolderWithAHugeDictionaryGetsAWindowOfItsSize) {
  const std::vector<Segment> segments = {{true, 3000}, {false, 2000}, {true, 1500}, {false, 700}};
  const Bytes data = SegmentData(segments, 1 << 20, 9);
  const Bytes packed = Lzma2OfSegments(segments, data, 1 << 20);
  const Bytes archive = test::MakeArchive(packed, test::SingleFileHeader({0x21, {40}, data.size(), std::nullopt}, packed.size()));
  ReaderLimits limits = ReaderLimits::ForThisProcess();
  limits.maxWindow = 1 << 16;
  ArchiveReader reader(std::make_unique<MemoryFile>(archive.data(), archive.size()), nullptr, limits);
  MemorySink sink;
  reader.extract({true}, sink);
  EXPECT_TRUE(sink.committed);
  EXPECT_TRUE(sink.data == data);
}

}  // namespace
}  // namespace qm::archive
