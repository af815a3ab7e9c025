#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The helper programs and libraries travel inside the setup program packed as a
// single LZMA stream (the 13-byte header of the "alone" format: properties,
// dictionary size, unpacked size or all ones, then the coded data). Unpacks such
// an image; nothing when the data is damaged or would unpack to more than
// kMaxPackedImage bytes.
inline constexpr size_t kMaxPackedImage = 64u << 20;
std::optional<std::string> UnpackImage(std::string_view packed);

}  // namespace qm
