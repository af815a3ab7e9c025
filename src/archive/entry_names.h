// Entry names as places below the destination folder. An archive is outside
// input: a name must not lead out of the destination, name a device or an
// alternate stream, or turn into such a name on its way to the 8-bit code page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/name_codec.h"

namespace qm::archive {

// The folder and file components of the entry's place below the destination, in
// the codec's 8-bit text. Fails with ErrorKind::IllegalName, naming the reason,
// when the name is refused.
std::vector<std::string> SafeEntryPath(std::u16string_view name, const NameCodec& codec);

// The entry's name as listings show it: 8-bit text with '\' between folders.
std::string ListingName(std::u16string_view name, const NameCodec& codec);

// Splits 8-bit text at '\' and '/' without mistaking the second byte of a
// double-byte character for a separator.
std::vector<std::string> SplitNarrowPath(std::string_view path, const NameCodec& codec);

}  // namespace qm::archive
