#include "archive/archive_start.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/archive_error.h"
#include "archive/header_parser.h"

namespace qm::archive {
namespace {

const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kScanBlock = 1 << 16;

// Whether a signature found at `at` is the start of an archive: an intact start
// header pointing at a next header inside the file whose CRC matches.
bool LeadsToAnArchive(RandomAccessFile& file, uint64_t at, const uint8_t* start, uint64_t maxHeaderSize) {
  SignatureHeader sig;
  try {
    sig = ParseSignatureHeader(start, kSignatureHeaderSize);
  } catch (const ArchiveError&) {
    return false;
  }
  const uint64_t room = file.size() - at - kSignatureHeaderSize;
  if (sig.nextHeaderOffset > room || sig.nextHeaderSize > room - sig.nextHeaderOffset) return false;
  if (sig.nextHeaderSize > maxHeaderSize) return false;
  if (sig.nextHeaderSize == 0) return sig.nextHeaderOffset == 0;
  std::vector<uint8_t> header(static_cast<size_t>(sig.nextHeaderSize));
  if (file.readAt(at + kSignatureHeaderSize + sig.nextHeaderOffset, header.data(), header.size()) != header.size()) return false;
  uLong crc = 0;
  for (size_t done = 0; done < header.size();) {
    const uInt n = static_cast<uInt>(std::min<size_t>(header.size() - done, 1u << 30));
    crc = crc32(crc, header.data() + done, n);
    done += n;
  }
  return static_cast<uint32_t>(crc) == sig.nextHeaderCrc;
}

}  // namespace

uint64_t FindArchiveStart(RandomAccessFile& file, uint64_t maxHeaderSize) {
  const uint64_t fileSize = file.size();
  uint8_t first[6];
  if (file.readAt(0, first, sizeof first) == sizeof first && std::memcmp(first, kSignature, sizeof first) == 0) return 0;

  // Blocks overlap by a start header less one byte, so that a signature header
  // across a block boundary is seen whole in the next block.
  std::vector<uint8_t> block(kScanBlock + kSignatureHeaderSize);
  const uint64_t lastStart = std::min(kStubSearchLimit, fileSize < kSignatureHeaderSize ? 0 : fileSize - kSignatureHeaderSize);
  for (uint64_t pos = 1; pos <= lastStart && fileSize >= kSignatureHeaderSize; pos += kScanBlock) {
    const size_t got = file.readAt(pos, block.data(), block.size());
    if (got < kSignatureHeaderSize) break;
    const size_t candidates = std::min<uint64_t>(got - kSignatureHeaderSize + 1, std::min<uint64_t>(kScanBlock, lastStart - pos + 1));
    const uint8_t* p = block.data();
    const uint8_t* const end = block.data() + candidates;
    while ((p = static_cast<const uint8_t*>(std::memchr(p, '7', static_cast<size_t>(end - p)))) != nullptr) {
      const uint64_t at = pos + static_cast<uint64_t>(p - block.data());
      if (std::memcmp(p, kSignature, sizeof kSignature) == 0 && LeadsToAnArchive(file, at, p, maxHeaderSize)) return at;
      if (++p >= end) break;
    }
  }
  Fail(ErrorKind::BadArchive, "The file is not a 7z archive");
}

}  // namespace qm::archive
