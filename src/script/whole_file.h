#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace qm {

// How reading a whole file ended.
enum class WholeFileRead { Ok, CannotOpen, CannotRead, TooLarge };

// Reads a file's bytes, unchanged, through the C library (the same open the file
// streams make). The streams are not used on purpose: in a static Windows build
// they pull the whole locale library into every program that links the core.
// `maxSize` bounds what is read; a longer file is TooLarge and `out` stays empty.
WholeFileRead ReadWholeFileBytes(const std::string& path, std::string& out,
                                 std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max());

// Creates the file, or empties it when it is there; false when it cannot be opened
// for writing.
bool CreateOrTruncateFile(const std::string& path);

}  // namespace qm
