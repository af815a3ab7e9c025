// Fuzz target over the 7z reader: headers, coder graphs, every decoder and the
// entry-name checks, all in memory. The harness repairs the two header CRCs of
// the input first, so that mutated headers reach the parser instead of stopping
// at the CRC check.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/entry_names.h"
#include "archive/name_codec.h"

namespace {

using namespace qm::archive;

uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void RepairCrcs(std::vector<uint8_t>& a) {
  if (a.size() < 32) return;
  const uint64_t offset = Le64(&a[12]);
  const uint64_t size = Le64(&a[20]);
  if (offset <= a.size() - 32 && size <= a.size() - 32 - offset) {
    PutLe32(&a[28], static_cast<uint32_t>(crc32(0, a.data() + 32 + offset, static_cast<uInt>(size))));
  }
  PutLe32(&a[8], static_cast<uint32_t>(crc32(0, a.data() + 12, 20)));
}

class OnePassword : public PasswordSource {
 public:
  bool next(std::u16string& password) override {
    if (given_) return false;
    given_ = true;
    password = u"Secret";
    return true;
  }

 private:
  bool given_ = false;
};

// Takes the data and drops it, up to a budget per input so that a tiny archive
// claiming gigabytes of zeros does not stall the fuzzer.
class NullSink : public ExtractSink {
 public:
  class Writer : public EntryWriter {
   public:
    explicit Writer(uint64_t& budget) : budget_(budget) {}
    void write(const uint8_t*, size_t size) override {
      if (size > budget_) Fail(ErrorKind::Cancelled, "output budget spent");
      budget_ -= size;
    }
    void commit() override {}

   private:
    uint64_t& budget_;
  };
  std::unique_ptr<EntryWriter> open(size_t) override { return std::make_unique<Writer>(budget_); }

 private:
  uint64_t budget_ = 64 << 20;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> archive(data, data + size);
  RepairCrcs(archive);
  ReaderLimits limits;
  limits.maxWindow = 64 << 20;
  limits.maxHeaderSize = 4 << 20;
  limits.parallelMemory = 128 << 20;
  limits.maxKeyCyclesPower = 6;  // the real 2^19 rounds would make every input slow
  OnePassword passwords;
  try {
    ArchiveReader reader(std::make_unique<MemoryFile>(archive.data(), archive.size()), &passwords, limits);
    std::vector<bool> all(reader.entries().size(), true);
    for (const ArchiveEntry& e : reader.entries()) {
      try {
        SafeEntryPath(e.name, Utf8NameCodec());
      } catch (const ArchiveError&) {
      }
      ListingName(e.name, Utf8NameCodec());
    }
    NullSink sink;
    reader.extract(all, sink);
  } catch (const ArchiveError&) {
    // Refusing a damaged archive is the expected outcome for most inputs.
  }
  return 0;
}
