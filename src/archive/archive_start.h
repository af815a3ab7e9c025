// Where the archive starts in a file: at its first byte, or after the stub of a
// self-extracting program, where a search for the signature finds it.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/streams.h"

namespace qm::archive {

// The stub of a self-extracting program may be this long at most: a signature
// starting later is not looked for.
constexpr uint64_t kStubSearchLimit = uint64_t{1} << 23;

// The offset of the archive in file: 0 when the file starts with the signature
// (damage then shows when the headers are read), otherwise the first signature
// within the search limit whose start header is intact and whose next header
// lies in the file with a matching CRC. Fails with BadArchive when there is none.
uint64_t FindArchiveStart(RandomAccessFile& file, uint64_t maxHeaderSize);

// The part of a file from an offset on, as a file of its own.
class FileTail : public RandomAccessFile {
 public:
  FileTail(std::unique_ptr<RandomAccessFile> file, uint64_t offset) : file_(std::move(file)), offset_(offset) {}
  uint64_t size() const override { return file_->size() - offset_; }
  size_t readAt(uint64_t offset, uint8_t* dst, size_t size) override { return file_->readAt(offset_ + offset, dst, size); }

 private:
  std::unique_ptr<RandomAccessFile> file_;
  uint64_t offset_;
};

}  // namespace qm::archive
