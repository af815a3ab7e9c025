// The packed helper images against the reference LZMA encoder: whatever it
// writes unpacks to the original bytes, and damaged data unpacks to nothing.
#include "system/packed_image.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <string>

namespace qm {
namespace {

// Encodes in the header format that SetStatedSize and UnpackImage read, using preset 6 with the
// given dictionary size. The output buffer is 1.5 times the input plus 1024, so one LZMA_FINISH
// call completes, and the string is then trimmed by what remains unused.
std::string Pack(const std::string& data, uint32_t dictionary) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = dictionary;
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
  std::string packed(data.size() + data.size() / 2 + 1024, '\0');
  stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
  stream.avail_in = data.size();
  stream.next_out = reinterpret_cast<uint8_t*>(packed.data());
  stream.avail_out = packed.size();
  EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
  packed.resize(packed.size() - stream.avail_out);
  lzma_end(&stream);
  return packed;
}

// Text with long repeats far apart and stretches that do not compress, so that
// matches reach back across the whole dictionary.
std::string Sample(size_t size) {
  // A fixed seed keeps the sample the same on every run. About one chunk in three is the repeated
  // sentence, and the rest are 40 bytes taken from shifted seed bits.
  std::string data;
  uint32_t seed = 12345;
  while (data.size() < size) {
    seed = seed * 1103515245u + 12345u;
    if (seed % 3 == 0) {
      data += "The helper library is written out when a command needs it.\r\n";
    } else {
      for (int i = 0; i < 40; ++i) data += static_cast<char>((seed >> (i % 24)) & 0xFF);
    }
  }
  // Trimmed, because the last chunk can run past size.
  data.resize(size);
  return data;
}

void SetStatedSize(std::string& packed, uint64_t size) {
  // Writes the 64-bit uncompressed size little-endian into bytes 5 through 12 of the header, after
  // the properties byte and the 4-byte dictionary size.
  for (size_t i = 0; i < 8; ++i) packed[5 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

TEST(PackedImageTest, UnpacksToTheOriginalBytes) {
  struct Case {
    const char* what;
    size_t size;
    uint32_t dictionary;
    bool statedSize;
  } cases[] = {
      {"empty", 0, 1u << 20, false},
      {"one byte", 1, 1u << 20, false},
      {"smaller than the dictionary", 100000, 1u << 20, false},
      {"many times the dictionary: the window wraps", 300000, 4096, false},
      {"size stated in the header", 300000, 1u << 20, true},
      {"size stated, window smaller than the dictionary", 5000, 1u << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = Sample(c.size);
    std::string packed = Pack(data, c.dictionary);
    if (c.statedSize) SetStatedSize(packed, data.size());
    std::optional<std::string> image = UnpackImage(packed);
    ASSERT_TRUE(image);
    EXPECT_TRUE(*image == data);
  }
}

TEST(PackedImageTest, DamagedDataUnpacksToNothing) {
  const std::string data = Sample(50000);
  const std::string good = Pack(data, 1u << 20);
  struct Case {
    const char* what;
    std::string packed;
  } cases[] = {
      {"no data", ""},
      {"header only, cut", good.substr(0, 12)},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"last bytes missing", good.substr(0, good.size() - 3)},
      {"bad properties byte", std::string(1, '\xE1') + good.substr(1)},
      {"dictionary beyond the limit", good.substr(0, 1) + std::string("\x00\x00\x00\x10", 4) + good.substr(5)},
  };
  std::string longer = good;
  // The header claims 100 bytes more than the stream holds.
  SetStatedSize(longer, data.size() + 100);
  std::string huge = good;
  // The stated size is 2^40 bytes.
  SetStatedSize(huge, uint64_t{1} << 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(UnpackImage(c.packed));
  }
  EXPECT_FALSE(UnpackImage(longer)) << "the stream ends before its stated size";
  EXPECT_FALSE(UnpackImage(huge)) << "a stated size beyond the limit";
}

}  // namespace
}  // namespace qm
