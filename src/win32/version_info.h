// The version resource of a file (ANSI path).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::win32 {

// The file's whole version resource; empty when it has none or cannot be read.
std::vector<unsigned char> VersionResource(const std::string& path);

// The file version of the fixed file information: major, minor, release, build.
std::optional<std::array<uint16_t, 4>> FixedFileVersion(const std::string& path);

}  // namespace qm::win32
