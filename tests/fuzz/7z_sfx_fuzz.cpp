// Fuzz target over the search for an archive after a self-extracting program's
// stub, and the listing of what it finds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/archive_start.h"

namespace {

using namespace qm::archive;

class NoPasswords : public PasswordSource {
 public:
  bool next(std::u16string&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReaderLimits limits;
  limits.maxWindow = 16 << 20;
  limits.maxHeaderSize = 1 << 20;
  limits.maxKeyCyclesPower = 6;
  limits.parallelMemory = 64 << 20;
  try {
    MemoryFile file(data, size);
    const uint64_t start = FindArchiveStart(file, limits.maxHeaderSize);
    if (start >= size) __builtin_trap();
    NoPasswords passwords;
    ArchiveReader reader(std::make_unique<MemoryFile>(data, size), &passwords, limits);
    (void)reader.entries();
  } catch (const ArchiveError&) {
  }
  return 0;
}
