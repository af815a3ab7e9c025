// Fuzz target over the BZip2 decoder: streams of any bytes, one after another,
// decoded block by block until they end or fail. One decoder serves every
// input, as one serves every stream of a folder.
#include <cstddef>
#include <cstdint>

#include "archive/archive_error.h"
#include "archive/bzip2_decoder.h"

using namespace qm::archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bzip2Decoder decoder;
  static uint8_t out[1 << 16];
  size_t pos = 0;
  unsigned bit = 0;
  try {
    while (size - pos >= 4 && decoder.startStream(data + pos)) {
      pos += 4;
      for (;;) {
        const Bzip2Decoder::Result r = decoder.decode(data + pos, size - pos, bit, true);
        pos += r.consumedBits / 8;
        bit = static_cast<unsigned>(r.consumedBits % 8);
        if (r.status == Bzip2Decoder::Status::StreamEnd) break;
        while (decoder.output(out, sizeof out) != 0) {
        }
      }
      if (bit != 0) ++pos;
      bit = 0;
    }
  } catch (const ArchiveError&) {
  }
  return 0;
}
