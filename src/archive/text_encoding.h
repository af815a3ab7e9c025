// UTF-16 <-> UTF-8 conversion: archive names are UTF-16; messages and the native
// build's file names are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qm::archive {

// Converts UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD and makes the
// conversion inexact (*exact = false).
std::string Utf16ToUtf8(std::u16string_view text, bool* exact = nullptr);

// Converts UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace qm::archive
