// Fuzz target over the PPMd decoder. The first two bytes choose the model (an
// order of 2 to 65 and a memory size of 2 KiB to 1 MiB, so that small models
// fill up and start over); the rest is the stream, decoded for up to 16 KiB or
// until it fails.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/archive_error.h"
#include "archive/ppmd_decoder.h"

namespace {

using namespace qm::archive;

class Bytes : public InStream {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t read(uint8_t* dst, size_t size) override {
    const size_t n = size < size_ - pos_ ? size : size_ - pos_;
    if (n) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  PpmdProperties props;
  props.order = 2 + data[0] % 64;
  props.memorySize = (uint32_t{1} << (11 + data[1] % 10)) + (data[1] / 10) * 12;
  Bytes source(data + 2, size - 2);
  try {
    PpmdStream s(source, props, 16 << 10);
    uint8_t out[65536];
    while (s.read(out, sizeof out) != 0) {
    }
  } catch (const ArchiveError&) {
  }
  return 0;
}
