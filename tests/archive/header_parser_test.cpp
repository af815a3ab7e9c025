// The header reader on hand-made headers: 64-bit sizes, methods we lack,
// dictionaries too large, and damaged structures, which must fail cleanly.
#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/header_parser.h"
#include "archive_builder.h"

namespace qm::archive {
namespace {

using test::Bytes;
using test::HeaderWriter;
using test::MakeArchive;
using test::OneFolder;
using test::SingleFileHeader;

// Capping the window at 64 MiB lets the 1 MiB dictionary of the 4.3 GB test pass, while the LZMA
// and LZMA2 windows of about 4 GiB in the refusal cases exceed it.
ReaderLimits TestLimits() {
  ReaderLimits limits = ReaderLimits::ForThisProcess();
  limits.maxWindow = 64 << 20;
  return limits;
}

std::unique_ptr<ArchiveReader> Open(const Bytes& archive, const ReaderLimits& limits = TestLimits()) {
  // The reader keeps the file object; the bytes live in a static slot per call.
  static std::vector<std::unique_ptr<Bytes>> keep;
  // `keep` is never cleared, so every archive opened through Open stays alive until the program
  // ends. The MemoryFile pointer therefore outlives the caller's vector.
  keep.push_back(std::make_unique<Bytes>(archive));
  return std::make_unique<ArchiveReader>(std::make_unique<MemoryFile>(keep.back()->data(), keep.back()->size()), nullptr,
                                         limits);
}

// Discards the extracted data and only counts it.
class DropSink : public ExtractSink {
 public:
  struct Writer : EntryWriter {
    explicit Writer(uint64_t& n) : n_(n) {}
    void write(const uint8_t*, size_t size) override { n_ += size; }
    void commit() override {}
    uint64_t& n_;
  };
  // The entry index is ignored, and every writer adds into the same `bytes`, so the count is the
  // total over all extracted entries.
  std::unique_ptr<EntryWriter> open(size_t) override { return std::make_unique<Writer>(bytes); }
  uint64_t bytes = 0;
};

// Returns the kind of the ArchiveError thrown by `f`. If `f` returns normally, it records a
// failure and returns InvalidArgument as a filler. Exceptions of other types propagate.
ErrorKind KindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ArchiveError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return ErrorKind::InvalidArgument;
}

TEST(HeaderParserTest, ReadsNumbersOfEveryLength) {
  // The 7z number encoding grows by one byte at each 2^7 step: up to 0x7F fits in one byte, 0x3FFF
  // in two, 0x1FFFFF in three, and so on to 2^56 - 1 in eight. ~0 needs all nine. The 2^32 pair
  // checks that 32-bit values and the value just above them are both kept.
  const uint64_t values[] = {0, 1, 0x7F, 0x80, 0x3FFF, 0x4000, 0x1FFFFF, 0x200000, 0xFFFFFFFFull, 0x100000000ull,
                             (uint64_t{1} << 56) - 1, uint64_t{1} << 56, ~uint64_t{0}};
  for (uint64_t v : values) {
    // As the packed position of a header with no streams.
    HeaderWriter h;
    // Header (0x01), main streams info (0x04) and pack info (0x06), with `v` as the pack position,
    // zero pack streams and a size marker (0x09), followed by End bytes and no files.
    h.byte(0x01).byte(0x04).byte(0x06).number(v).number(0).byte(0x09).byte(0x00).byte(0x00).byte(0x00).byte(0x00);
    Database db = ParseHeader(h.data().data(), h.data().size());
    EXPECT_EQ(db.streams.packPos, v);
  }
}

TEST(HeaderParserTest, KeepsSizesAbove4GiB) {
  // 6,000,000,123 is larger than 2^32 = 4,294,967,296, so a field holding only 32 bits would lose
  // it.
  const uint64_t size = 6'000'000'123ull;
  Bytes header = SingleFileHeader({0x00, {}, size, 0x12345678u, u"huge.bin"}, size);
  Database db = ParseHeader(header.data(), header.size());
  ASSERT_EQ(db.entries.size(), 1u);
  EXPECT_EQ(db.entries[0].size, size);
  EXPECT_EQ(db.entries[0].packedSize, size);
  EXPECT_EQ(db.streams.packSizes[0], size);
  EXPECT_EQ(db.entries[0].crc, 0x12345678u);
  // The packed data is not there: the archive counts as truncated.
  EXPECT_EQ(KindOf([&] { Open(MakeArchive({}, header)); }), ErrorKind::BadArchive);
}

TEST(HeaderParserTest, DecodesAnEntryLargerThan4GiB) {
  // This exceeds 2^32 by 5,032,704 bytes.
  const uint64_t size = 4'300'000'000ull;  // just above 2^32
  Bytes packed = test::EncodeZerosLzma(size);
  // 0x5D = 93 = (pb * 5 + lp) * 9 + lc = (2 * 5 + 0) * 9 + 3. The dictionary bytes 00 00 10 00,
  // read little-endian, give 0x00100000.
  Bytes props = {0x5D, 0x00, 0x00, 0x10, 0x00};  // lc3 lp0 pb2, 1 MiB dictionary
  auto reader = Open(MakeArchive(packed, SingleFileHeader({0x030101, props, size, test::CrcOfZeros(size)}, packed.size())));
  ASSERT_EQ(reader->entries().size(), 1u);
  EXPECT_EQ(reader->entries()[0].size, size);
  DropSink sink;
  reader->extract({true}, sink);  // the CRC over all 4.3 GB is checked on the way
  EXPECT_EQ(sink.bytes, size);
}

TEST(HeaderParserTest, RefusesWhatItCannotDecode) {
  struct Case {
    const char* what;
    OneFolder folder;
    ErrorKind kind;
  };
  // After the order byte, the PPMd properties hold a little-endian memory size: 0x10000000 (256
  // MiB), 0xFFFFFFFF, 0x100 (256 bytes), and 0x01000000 for order 1. The ARM offset is 2, not a
  // multiple of 4. LZMA2 byte 40 is the largest dictionary code. 0xFF exceeds the largest valid
  // LZMA properties byte, 224. For 7zAES, 0x40 | 40 puts 40 in the low six bits as the power, and
  // with 0x0F the 16 bytes that follow are all IV.
  const Case cases[] = {
      {"Deflate64", {0x040109, {}, 10, std::nullopt}, ErrorKind::UnsupportedMethod},
      {"PPMd memory over the limit", {0x030401, {6, 0, 0, 0, 0x10}, 10, std::nullopt}, ErrorKind::OutOfMemory},
      {"PPMd memory beyond the format", {0x030401, {6, 0xFF, 0xFF, 0xFF, 0xFF}, 10, std::nullopt}, ErrorKind::BadArchive},
      {"PPMd order 1", {0x030401, {1, 0, 0, 0, 1}, 10, std::nullopt}, ErrorKind::BadArchive},
      {"PPMd memory too small", {0x030401, {6, 0, 1, 0, 0}, 10, std::nullopt}, ErrorKind::BadArchive},
      {"ARM start offset not aligned", {0x03030501, {2, 0, 0, 0}, 10, std::nullopt}, ErrorKind::BadArchive},
      {"unknown id", {0x7777, {}, 10, std::nullopt}, ErrorKind::UnsupportedMethod},
      {"LZMA window over the limit", {0x030101, {0x5D, 0xFF, 0xFF, 0xFF, 0xFF}, 3'000'000'000ull, std::nullopt}, ErrorKind::OutOfMemory},
      {"LZMA2 window over the limit", {0x21, {40}, 3'000'000'000ull, std::nullopt}, ErrorKind::OutOfMemory},
      {"bad LZMA properties", {0x030101, {0xFF, 0, 0, 1, 0}, 10, std::nullopt}, ErrorKind::BadArchive},
      {"7zAES with 2^40 rounds", {0x06F10701, {0x40 | 40, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 16, std::nullopt}, ErrorKind::UnsupportedMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sixteen packed bytes are present, so each failure comes from the coder settings and not from
    // missing data.
    Bytes packed(16, 0);
    auto reader = Open(MakeArchive(packed, SingleFileHeader(c.folder, packed.size())));
    ASSERT_EQ(reader->entries().size(), 1u) << "the listing works all the same";
    DropSink sink;
    EXPECT_EQ(KindOf([&] { reader->extract({true}, sink); }), c.kind);
  }
}

TEST(HeaderParserTest, FailsCleanlyOnDamagedHeaders) {
  const Bytes good = SingleFileHeader({0x00, {}, 4, std::nullopt}, 4);
  struct Case {
    const char* what;
    Bytes header;
  };
  std::vector<Case> cases;
  // 0x42 is no known property id, so parsing fails at the very first byte.
  cases.push_back({"unknown type", {0x42}});
  for (size_t cut : {1u, 3u, 8u, 15u, 20u}) cases.push_back({"truncated", Bytes(good.begin(), good.begin() + cut)});
  {
    HeaderWriter h;  // a billion packed streams announced in a few bytes
    // Pack info declares a billion pack streams, yet the header ends right after the size marker
    // (0x09).
    h.byte(0x01).byte(0x04).byte(0x06).number(0).number(1'000'000'000).byte(0x09);
    cases.push_back({"count beyond the header", h.data()});
  }
  {
    HeaderWriter h;  // a binding that names a coder input the folder lacks
    h.byte(0x01).byte(0x04).byte(0x06).number(0).number(1).byte(0x09).number(4).byte(0x00);
    // Unpack info (0x07) with one folder (0x0B), not external, declaring two coders.
    h.byte(0x07).byte(0x0B).number(1).byte(0).number(2);
    h.byte(0x01).byte(0x00).byte(0x01).byte(0x00);  // two Copy coders
    h.number(5).number(0);                         // input 5 of 2
    cases.push_back({"binding out of range", h.data()});
  }
  {
    HeaderWriter h;  // more files with data than the folders hold
    h.byte(0x01).byte(0x04).byte(0x06).number(0).number(1).byte(0x09).number(4).byte(0x00);
    // One folder holding a single Copy coder (flag byte 0x01, id 0x00), with an unpack size of 4
    // (0x0C). File info (0x05) then declares two files with no properties, and each would need a
    // stream of its own.
    h.byte(0x07).byte(0x0B).number(1).byte(0).number(1).byte(0x01).byte(0x00).byte(0x0C).number(4).byte(0x00).byte(0x00);
    h.byte(0x05).number(2).byte(0x00).byte(0x00);
    cases.push_back({"files without data", h.data()});
  }
  {
    Bytes h = good;
    h.pop_back();
    // The last byte of `good`, the End of the header, is replaced.
    h.push_back(0x42);  // no End after the file list
    cases.push_back({"trailing garbage", h});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindOf([&] {
                // Each header sits after four zero packed bytes. The error may come from opening
                // or from extracting, and both are inside KindOf.
                auto reader = Open(MakeArchive(Bytes(4, 0), c.header));
                DropSink sink;
                reader->extract(std::vector<bool>(reader->entries().size(), true), sink);
              }),
              ErrorKind::BadArchive);
  }
}

TEST(HeaderParserTest, ChecksTheSignatureHeader) {
  Bytes archive = MakeArchive({}, SingleFileHeader({0x00, {}, 0, std::nullopt}, 0));
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  // The signature is bytes 0 to 5, the major version is byte 6, and the start header CRC is bytes
  // 8 to 11. The next header CRC is bytes 28 to 31, after the 8-byte offset at 12 and the 8-byte
  // size at 20. Each case flips every bit of one of these bytes.
  const Case cases[] = {{"signature", 2, 0x00}, {"major version", 6, 1}, {"start header CRC", 8, 0}, {"next header CRC", 28, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes a = archive;
    a[c.offset] ^= 0xFF;
    EXPECT_EQ(KindOf([&] { Open(a); }), ErrorKind::BadArchive);
  }
  // Twenty bytes cannot hold the 32-byte signature header.
  EXPECT_EQ(KindOf([&] { Open(Bytes(archive.begin(), archive.begin() + 20)); }), ErrorKind::BadArchive);
}

TEST(HeaderParserTest, AnArchiveWithoutEntriesIsEmpty) {
  // Signature and version 0.4, then the start header CRC, then a start header of 20 zero bytes:
  // next header offset 0, size 0 and CRC 0. That is an archive with no header at all.
  Bytes archive = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  Bytes zeros(20, 0);
  // zlib's crc32 is the CRC-32 that 7z uses, here taken over the 20 zero bytes and stored
  // little-endian.
  uint32_t crc = static_cast<uint32_t>(crc32(0, zeros.data(), 20));
  for (int i = 0; i < 4; ++i) archive.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  archive.insert(archive.end(), zeros.begin(), zeros.end());
  EXPECT_TRUE(Open(archive)->entries().empty());
}

}  // namespace
}  // namespace qm::archive
