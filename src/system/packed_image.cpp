#include "system/packed_image.h"

#include <algorithm>
#include <cstdint>

#include "archive/archive_error.h"
#include "archive/lzma_decoder.h"

namespace qm {

namespace {

constexpr size_t kHeaderSize = 13;
constexpr uint64_t kUnknownSize = ~uint64_t{0};

}  // namespace

std::optional<std::string> UnpackImage(std::string_view packed) {
  if (packed.size() < kHeaderSize) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packed.data());
  try {
    archive::LzmaProperties props = archive::ParseLzmaProperties(bytes, 5);
    uint64_t size = 0;
    for (size_t i = 0; i < 8; ++i) size |= uint64_t{bytes[5 + i]} << (8 * i);
    if (size != kUnknownSize && size > kMaxPackedImage) return std::nullopt;
    // The window never needs to be larger than the whole image; a stream of
    // unknown length is bounded by its dictionary, which the build chooses.
    uint64_t window = size != kUnknownSize ? size : props.dictionarySize;
    if (window > kMaxPackedImage) return std::nullopt;
    archive::LzmaDecoder decoder(std::max<uint64_t>(window, 1));
    decoder.setProperties(props);
    decoder.resetState();
    const uint8_t* in = bytes + kHeaderSize;
    size_t left = packed.size() - kHeaderSize;
    std::string image;
    for (;;) {
      if (decoder.position() == decoder.windowSize()) decoder.wrap();
      size_t from = decoder.position();
      size_t limit = decoder.windowSize();
      if (size != kUnknownSize) limit = static_cast<size_t>(std::min<uint64_t>(limit, from + (size - image.size())));
      archive::LzmaDecoder::Result r = decoder.decode(in, left, true, limit);
      in += r.consumed;
      left -= r.consumed;
      image.append(reinterpret_cast<const char*>(decoder.window()) + from, decoder.position() - from);
      if (image.size() > kMaxPackedImage) return std::nullopt;
      if (r.status == archive::LzmaDecoder::Status::EndMark) break;
      if (size != kUnknownSize && image.size() == size) break;
      // All input was offered as final: a stop without output is the end of damaged data.
      if (decoder.position() == from && r.consumed == 0) return std::nullopt;
    }
    if (size != kUnknownSize && image.size() != size) return std::nullopt;
    return image;
  } catch (const archive::ArchiveError&) {
    return std::nullopt;
  }
}

}  // namespace qm
