// What the headers of a 7z archive describe: packed streams, the folders (coder
// graphs) that decode them, the files cut out of each folder's output, and the
// entries with their names, sizes, times and attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::archive {

struct Coder {
  uint64_t method = 0;  // method id bytes read big-endian
  uint32_t numInStreams = 1;   // packed side, as the decoder sees it
  uint32_t numOutStreams = 1;  // unpacked side
  std::vector<uint8_t> properties;
};

struct BindPair {
  uint32_t inIndex;   // a coder input of the folder ...
  uint32_t outIndex;  // ... fed by this coder output
};

struct Folder {
  std::vector<Coder> coders;
  std::vector<BindPair> bindPairs;
  std::vector<uint32_t> packedStreams;  // folder input fed by each packed stream
  std::vector<uint64_t> unpackSizes;    // one per coder output
  std::optional<uint32_t> crc;          // of the folder's whole output
  uint32_t mainOutput = 0;              // the output bound to no input
  uint32_t firstPackStream = 0;         // index into StreamsInfo::packSizes
  uint32_t numSubstreams = 1;           // files cut out of the output

  uint64_t unpackSize() const { return unpackSizes[mainOutput]; }
};

struct StreamsInfo {
  uint64_t packPos = 0;                  // packed streams start at 32 + packPos
  std::vector<uint64_t> packSizes;
  std::vector<uint64_t> packOffsets;     // absolute file offset of each packed stream
  std::vector<Folder> folders;
  std::vector<uint64_t> substreamSizes;  // all folders' files, in order
  std::vector<std::optional<uint32_t>> substreamCrcs;
};

constexpr uint32_t kNoFolder = 0xFFFFFFFFu;

struct ArchiveEntry {
  std::u16string name;  // as stored: UTF-16, '/' or '\' between folders
  uint64_t size = 0;
  uint64_t packedSize = 0;  // the folder's packed size, counted at its first file
  bool isDirectory = false;
  bool hasStream = false;
  bool encrypted = false;
  std::optional<uint32_t> crc;
  std::optional<uint32_t> attributes;  // Windows attributes (high 16 bits: Unix mode when 0x8000 is set)
  std::optional<uint64_t> modified;    // FILETIME: 100 ns units since 1601
  uint32_t folder = kNoFolder;
  uint32_t substream = 0;  // index into StreamsInfo::substreamSizes
};

struct Database {
  StreamsInfo streams;
  std::vector<ArchiveEntry> entries;
};

// Method ids this reader knows.
namespace method {
constexpr uint64_t kCopy = 0x00;
constexpr uint64_t kDelta = 0x03;
constexpr uint64_t kArm64 = 0x0A;
constexpr uint64_t kRiscV = 0x0B;
constexpr uint64_t kLzma2 = 0x21;
constexpr uint64_t kLzma = 0x030101;
constexpr uint64_t kBcjX86 = 0x03030103;
constexpr uint64_t kBcj2 = 0x0303011B;
constexpr uint64_t kPowerPc = 0x03030205;
constexpr uint64_t kIa64 = 0x03030401;
constexpr uint64_t kArm = 0x03030501;
constexpr uint64_t kArmThumb = 0x03030701;
constexpr uint64_t kSparc = 0x03030805;
constexpr uint64_t kPpmd = 0x030401;
constexpr uint64_t kBzip2 = 0x040202;
constexpr uint64_t kDeflate = 0x040108;
constexpr uint64_t kAes = 0x06F10701;
}  // namespace method

bool FolderIsEncrypted(const Folder& folder);

}  // namespace qm::archive
