// File-system compression of a file or folder (NTFS LZNT1).
#pragma once

#include <string>

namespace qm::win32 {

// Switches compression on or off for a file or folder. File systems without
// compression (and Wine) refuse; that is not an error for any caller, so failures
// are ignored.
void ApplyCompression(const std::string& path, bool on);

}  // namespace qm::win32
