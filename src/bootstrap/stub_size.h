// Where the executable image of a program file ends: whatever follows it in the file
// was appended after the build (the compiled script after setup.exe, the language
// table after zyr.lib).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

// The largest (raw data offset + raw data size) over the section headers, with the
// section table taken to follow a standard 224-byte optional header. headers holds
// the beginning of the file (the first 4 KiB are enough). Empty when the bytes are
// not a PE image.
std::optional<uint64_t> StubSize(std::string_view headers);

}  // namespace qm
