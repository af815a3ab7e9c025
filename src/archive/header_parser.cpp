// Grammar of the 7z headers (numbers are 7z variable-length integers, "bits" are
// bit vectors, most significant bit first, "digests" are an all-defined byte, a bit
// vector when it is 0, then a little-endian CRC-32 per defined item):
//
//   header         := kHeader [archiveProps] [kAdditionalStreamsInfo streamsInfo]
//                     [kMainStreamsInfo streamsInfo] [kFilesInfo filesInfo] kEnd
//   encodedHeader  := kEncodedHeader streamsInfo
//   archiveProps   := kArchiveProperties { id size bytes } kEnd
//   streamsInfo    := [kPackInfo packInfo] [kUnpackInfo unpackInfo]
//                     [kSubStreamsInfo subStreams] kEnd
//   packInfo       := packPos numPackStreams { property } kEnd   (kSize: sizes, kCRC: digests)
//   unpackInfo     := kFolder numFolders external=0 folder* kCodersUnpackSize sizes
//                     [kCRC digests] kEnd
//   folder         := numCoders coder* bindPair* packedIndex*
//   coder          := flags(idSize | 0x10 complex | 0x20 props) id [numIn numOut] [size props]
//   subStreams     := [kNumUnpackStream counts] [kSize sizes] [kCRC digests] kEnd
//   filesInfo      := numFiles { propertyId size bytes } kEnd
//
// Every count is checked against the bytes left, so that a damaged header cannot
// make the reader allocate more than the header could describe.
#include "archive/header_parser.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "archive/archive_error.h"

namespace qm::archive {
namespace {

enum PropertyId : uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
  kDummy = 0x19,
};

// Limits of a folder's coder graph: far above what any writer produces.
constexpr uint64_t kMaxCoders = 64;
constexpr uint64_t kMaxCoderStreams = 64;

[[noreturn]] void Corrupt(const std::string& what) { Fail(ErrorKind::BadArchive, "The archive header is damaged: " + what); }

class HeaderReader {
 public:
  HeaderReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  size_t left() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* position() const { return p_; }

  uint8_t byte() {
    if (p_ == end_) Corrupt("it ends too early");
    return *p_++;
  }
  const uint8_t* bytes(size_t n) {
    if (n > left()) Corrupt("it ends too early");
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }
  void skip(uint64_t n) {
    if (n > left()) Corrupt("a property runs past its end");
    p_ += n;
  }
  uint32_t uint32() {
    const uint8_t* b = bytes(4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
  }
  uint64_t uint64() {
    uint64_t lo = uint32();
    uint64_t hi = uint32();
    return lo | (hi << 32);
  }
  // 7z number: the count of leading one bits of the first byte gives the count
  // of following bytes (little-endian); the first byte's remaining bits are the
  // most significant part.
  uint64_t number() {
    const uint8_t first = byte();
    uint8_t mask = 0x80;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        uint64_t high = first & (mask - 1u);
        return value | (high << (8 * i));
      }
      value |= static_cast<uint64_t>(byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  // A count that must not exceed max.
  size_t count(uint64_t max, const char* what) {
    uint64_t n = number();
    if (n > max) Corrupt(std::string("too many ") + what);
    return static_cast<size_t>(n);
  }
  // A count of items each needing at least one more byte of this header.
  size_t itemCount(const char* what) { return count(left(), what); }

  std::vector<bool> bits(size_t n) {
    std::vector<bool> v(n);
    uint8_t mask = 0, b = 0;
    for (size_t i = 0; i < n; ++i) {
      if (mask == 0) {
        b = byte();
        mask = 0x80;
      }
      v[i] = (b & mask) != 0;
      mask >>= 1;
    }
    return v;
  }
  std::vector<bool> definedBits(size_t n) {
    if (byte() != 0) return std::vector<bool>(n, true);
    return bits(n);
  }
  std::vector<std::optional<uint32_t>> digests(size_t n) {
    std::vector<bool> defined = definedBits(n);
    std::vector<std::optional<uint32_t>> result(n);
    for (size_t i = 0; i < n; ++i) {
      if (defined[i]) result[i] = uint32();
    }
    return result;
  }
  // Skips size-prefixed properties until id; kEnd before it is an error.
  void waitFor(uint8_t id, const char* what) {
    for (;;) {
      uint64_t type = number();
      if (type == id) return;
      if (type == kEnd) Corrupt(std::string("missing ") + what);
      skip(number());
    }
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

void ParsePackInfo(HeaderReader& r, StreamsInfo& si) {
  si.packPos = r.number();
  const size_t n = r.itemCount("packed streams");
  r.waitFor(kSize, "packed stream sizes");
  si.packSizes.resize(n);
  for (size_t i = 0; i < n; ++i) si.packSizes[i] = r.number();
  for (;;) {
    uint64_t type = r.number();
    if (type == kEnd) break;
    if (type == kCrc) {
      r.digests(n);  // not needed: the unpacked data carries CRCs too
      continue;
    }
    r.skip(r.number());
  }
}

Folder ParseFolder(HeaderReader& r) {
  Folder f;
  const size_t numCoders = r.count(kMaxCoders, "coders");
  if (numCoders == 0) Corrupt("a folder without coders");
  uint64_t totalIn = 0, totalOut = 0;
  for (size_t i = 0; i < numCoders; ++i) {
    const uint8_t flags = r.byte();
    if (flags & 0xC0) Fail(ErrorKind::UnsupportedMethod, "The archive uses coder options this reader does not support");
    const size_t idSize = flags & 0x0F;
    if (idSize > 8) Corrupt("a method id longer than 8 bytes");
    Coder c;
    const uint8_t* id = r.bytes(idSize);
    for (size_t k = 0; k < idSize; ++k) c.method = (c.method << 8) | id[k];
    if (flags & 0x10) {
      c.numInStreams = static_cast<uint32_t>(r.count(kMaxCoderStreams, "coder inputs"));
      c.numOutStreams = static_cast<uint32_t>(r.count(kMaxCoderStreams, "coder outputs"));
    }
    if (flags & 0x20) {
      const size_t propsSize = r.itemCount("property bytes");
      const uint8_t* props = r.bytes(propsSize);
      c.properties.assign(props, props + propsSize);
    }
    totalIn += c.numInStreams;
    totalOut += c.numOutStreams;
    f.coders.push_back(std::move(c));
  }
  if (totalIn > kMaxCoderStreams || totalOut > kMaxCoderStreams) Corrupt("a folder with too many streams");
  if (totalOut == 0 || totalIn < totalOut) Corrupt("a folder with more outputs than inputs");
  const size_t numBindPairs = static_cast<size_t>(totalOut - 1);
  for (size_t i = 0; i < numBindPairs; ++i) {
    BindPair bp;
    bp.inIndex = static_cast<uint32_t>(r.count(totalIn - 1, "bind pair inputs"));
    bp.outIndex = static_cast<uint32_t>(r.count(totalOut - 1, "bind pair outputs"));
    f.bindPairs.push_back(bp);
  }
  const size_t numPacked = static_cast<size_t>(totalIn - numBindPairs);
  if (numPacked == 1) {
    for (uint32_t in = 0; in < totalIn; ++in) {
      bool bound = std::any_of(f.bindPairs.begin(), f.bindPairs.end(), [&](const BindPair& bp) { return bp.inIndex == in; });
      if (!bound) {
        f.packedStreams.push_back(in);
        break;
      }
    }
    if (f.packedStreams.empty()) Corrupt("a folder without a packed stream");
  } else {
    for (size_t i = 0; i < numPacked; ++i) {
      f.packedStreams.push_back(static_cast<uint32_t>(r.count(totalIn - 1, "packed stream inputs")));
    }
  }
  // The main output is the one no binding consumes.
  bool found = false;
  for (uint32_t out = 0; out < totalOut && !found; ++out) {
    bool bound = std::any_of(f.bindPairs.begin(), f.bindPairs.end(), [&](const BindPair& bp) { return bp.outIndex == out; });
    if (!bound) {
      f.mainOutput = out;
      found = true;
    }
  }
  if (!found) Corrupt("a folder whose outputs are all bound");
  return f;
}

void ParseUnpackInfo(HeaderReader& r, StreamsInfo& si) {
  r.waitFor(kFolder, "folders");
  const size_t numFolders = r.itemCount("folders");
  if (r.byte() != 0) Fail(ErrorKind::UnsupportedMethod, "The archive keeps its folder list outside the header");
  si.folders.reserve(numFolders);
  for (size_t i = 0; i < numFolders; ++i) si.folders.push_back(ParseFolder(r));
  r.waitFor(kCodersUnpackSize, "unpacked sizes");
  for (Folder& f : si.folders) {
    size_t outputs = 0;
    for (const Coder& c : f.coders) outputs += c.numOutStreams;
    f.unpackSizes.resize(outputs);
    for (uint64_t& size : f.unpackSizes) size = r.number();
  }
  for (;;) {
    uint64_t type = r.number();
    if (type == kEnd) break;
    if (type == kCrc) {
      auto crcs = r.digests(numFolders);
      for (size_t i = 0; i < numFolders; ++i) si.folders[i].crc = crcs[i];
      continue;
    }
    r.skip(r.number());
  }
}

void ParseSubStreamsInfo(HeaderReader& r, StreamsInfo& si) {
  for (Folder& f : si.folders) f.numSubstreams = 1;
  uint64_t type = r.number();
  if (type == kNumUnpackStream) {
    for (Folder& f : si.folders) f.numSubstreams = static_cast<uint32_t>(r.count(r.left() + 1, "files in a folder"));
    type = r.number();
  }
  const bool haveSizes = type == kSize;
  for (const Folder& f : si.folders) {
    if (f.numSubstreams == 0) continue;
    if (f.numSubstreams > 1 && !haveSizes) Corrupt("missing file sizes");
    uint64_t sum = 0;
    for (uint32_t j = 1; j < f.numSubstreams; ++j) {
      uint64_t size = r.number();
      sum += size;
      if (sum < size || sum > f.unpackSize()) Corrupt("file sizes larger than their folder");
      si.substreamSizes.push_back(size);
    }
    si.substreamSizes.push_back(f.unpackSize() - sum);
  }
  if (haveSizes) type = r.number();

  // Files whose CRC is not the folder's own are listed in the digests.
  size_t needed = 0;
  for (const Folder& f : si.folders) {
    if (!(f.numSubstreams == 1 && f.crc)) needed += f.numSubstreams;
  }
  std::vector<std::optional<uint32_t>> listed(needed);
  for (;;) {
    if (type == kEnd) break;
    if (type == kCrc) {
      listed = r.digests(needed);
    } else {
      r.skip(r.number());
    }
    type = r.number();
  }
  size_t next = 0;
  for (const Folder& f : si.folders) {
    if (f.numSubstreams == 1 && f.crc) {
      si.substreamCrcs.push_back(f.crc);
    } else {
      for (uint32_t j = 0; j < f.numSubstreams; ++j) si.substreamCrcs.push_back(listed[next++]);
    }
  }
}

StreamsInfo ParseStreamsInfo(HeaderReader& r) {
  StreamsInfo si;
  uint64_t type = r.number();
  if (type == kPackInfo) {
    ParsePackInfo(r, si);
    type = r.number();
  }
  if (type == kUnpackInfo) {
    ParseUnpackInfo(r, si);
    type = r.number();
  }
  bool haveSubStreams = false;
  if (type == kSubStreamsInfo) {
    ParseSubStreamsInfo(r, si);
    haveSubStreams = true;
    type = r.number();
  }
  if (type != kEnd) Corrupt("unexpected data in streams info");
  if (!haveSubStreams) {
    for (Folder& f : si.folders) {
      f.numSubstreams = 1;
      si.substreamSizes.push_back(f.unpackSize());
      si.substreamCrcs.push_back(f.crc);
    }
  }
  // Each folder takes as many packed streams as it has packed inputs.
  uint64_t nextPack = 0;
  for (Folder& f : si.folders) {
    f.firstPackStream = static_cast<uint32_t>(nextPack);
    nextPack += f.packedStreams.size();
    if (nextPack > si.packSizes.size()) Corrupt("folders need more packed streams than there are");
  }
  return si;
}

void SkipArchiveProperties(HeaderReader& r) {
  for (;;) {
    uint64_t type = r.number();
    if (type == kEnd) return;
    r.skip(r.number());
  }
}

std::u16string ReadName(HeaderReader& r) {
  std::u16string name;
  for (;;) {
    const uint8_t* c = r.bytes(2);
    char16_t ch = static_cast<char16_t>(c[0] | (c[1] << 8));
    if (ch == 0) return name;
    name.push_back(ch);
  }
}

void ParseFilesInfo(HeaderReader& r, Database& db) {
  const size_t numFiles = r.itemCount("files");
  db.entries.resize(numFiles);
  std::vector<bool> emptyStream(numFiles, false);
  std::vector<bool> emptyFile, anti;
  size_t numEmptyStreams = 0;
  for (;;) {
    const uint64_t type = r.number();
    if (type == kEnd) break;
    const size_t size = r.count(r.left(), "property bytes");
    HeaderReader p(r.bytes(size), size);
    switch (type) {
      case kEmptyStream:
        emptyStream = p.bits(numFiles);
        numEmptyStreams = static_cast<size_t>(std::count(emptyStream.begin(), emptyStream.end(), true));
        emptyFile.assign(numEmptyStreams, false);
        anti.assign(numEmptyStreams, false);
        break;
      case kEmptyFile:
        emptyFile = p.bits(numEmptyStreams);
        break;
      case kAnti:
        anti = p.bits(numEmptyStreams);
        break;
      case kName:
        if (p.byte() != 0) Fail(ErrorKind::UnsupportedMethod, "The archive keeps its file names outside the header");
        for (ArchiveEntry& e : db.entries) e.name = ReadName(p);
        break;
      case kWinAttributes: {
        std::vector<bool> defined = p.definedBits(numFiles);
        if (p.byte() != 0) Fail(ErrorKind::UnsupportedMethod, "The archive keeps attributes outside the header");
        for (size_t i = 0; i < numFiles; ++i) {
          if (defined[i]) db.entries[i].attributes = p.uint32();
        }
        break;
      }
      case kMTime: {
        std::vector<bool> defined = p.definedBits(numFiles);
        if (p.byte() != 0) Fail(ErrorKind::UnsupportedMethod, "The archive keeps times outside the header");
        for (size_t i = 0; i < numFiles; ++i) {
          if (defined[i]) db.entries[i].modified = p.uint64();
        }
        break;
      }
      default:
        break;  // creation/access times, start positions, padding: not needed
    }
  }

  // Hand out the files of the folders, in order, to the entries with data.
  const StreamsInfo& si = db.streams;
  size_t folder = 0, substream = 0, inFolder = 0, emptyIndex = 0;
  std::vector<ArchiveEntry> kept;
  kept.reserve(numFiles);
  for (size_t i = 0; i < numFiles; ++i) {
    ArchiveEntry& e = db.entries[i];
    if (emptyStream[i]) {
      const bool isAnti = anti[emptyIndex];
      e.isDirectory = !emptyFile[emptyIndex];
      ++emptyIndex;
      if (isAnti) continue;  // a deletion marker of an update, nothing to extract
      if (e.attributes && (*e.attributes & 0x10)) e.isDirectory = true;
      kept.push_back(std::move(e));
      continue;
    }
    while (folder < si.folders.size() && inFolder == si.folders[folder].numSubstreams) {
      ++folder;
      inFolder = 0;
    }
    if (folder == si.folders.size()) Corrupt("more files with data than the folders hold");
    e.hasStream = true;
    e.folder = static_cast<uint32_t>(folder);
    e.substream = static_cast<uint32_t>(substream);
    e.size = si.substreamSizes[substream];
    e.crc = si.substreamCrcs[substream];
    e.encrypted = FolderIsEncrypted(si.folders[folder]);
    if (inFolder == 0) {
      const Folder& f = si.folders[folder];
      for (size_t k = 0; k < f.packedStreams.size(); ++k) e.packedSize += si.packSizes[f.firstPackStream + k];
    }
    ++substream;
    ++inFolder;
    kept.push_back(std::move(e));
  }
  if (substream != si.substreamSizes.size()) Corrupt("folders hold more files than the file list");
  db.entries = std::move(kept);
}

}  // namespace

bool FolderIsEncrypted(const Folder& folder) {
  return std::any_of(folder.coders.begin(), folder.coders.end(), [](const Coder& c) { return c.method == method::kAes; });
}

SignatureHeader ParseSignatureHeader(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  if (size < kSignatureHeaderSize || !std::equal(kSignature, kSignature + 6, data)) {
    Fail(ErrorKind::BadArchive, "The file is not a 7z archive");
  }
  if (data[6] != 0) Fail(ErrorKind::BadArchive, "The 7z archive format version " + std::to_string(data[6]) + " is not supported");
  HeaderReader r(data + 8, 24);
  const uint32_t startCrc = r.uint32();
  if (crc32(0, data + 12, 20) != startCrc) Fail(ErrorKind::BadArchive, "The archive's start header is damaged");
  SignatureHeader h;
  h.nextHeaderOffset = r.uint64();
  h.nextHeaderSize = r.uint64();
  h.nextHeaderCrc = r.uint32();
  return h;
}

HeaderKind HeaderKindOf(const uint8_t* data, size_t size) {
  if (size == 0) Corrupt("it is empty");
  if (data[0] == kHeader) return HeaderKind::Plain;
  if (data[0] == kEncodedHeader) return HeaderKind::Encoded;
  Corrupt("unknown header type");
}

Database ParseHeader(const uint8_t* data, size_t size) {
  HeaderReader r(data, size);
  if (r.byte() != kHeader) Corrupt("unknown header type");
  Database db;
  uint64_t type = r.number();
  if (type == kArchiveProperties) {
    SkipArchiveProperties(r);
    type = r.number();
  }
  if (type == kAdditionalStreamsInfo) {
    ParseStreamsInfo(r);  // not used by any writer we read; parsed to get past it
    type = r.number();
  }
  if (type == kMainStreamsInfo) {
    db.streams = ParseStreamsInfo(r);
    type = r.number();
  }
  if (type == kFilesInfo) {
    ParseFilesInfo(r, db);
    type = r.number();
  } else if (!db.streams.substreamSizes.empty()) {
    Corrupt("data without a file list");
  }
  if (type != kEnd) Corrupt("unexpected data after the file list");
  return db;
}

StreamsInfo ParseEncodedHeader(const uint8_t* data, size_t size) {
  HeaderReader r(data, size);
  if (r.byte() != kEncodedHeader) Corrupt("unknown header type");
  return ParseStreamsInfo(r);
}

}  // namespace qm::archive
