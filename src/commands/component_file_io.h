// Reading and writing component data files. Both go through the file-system bracket
// of the bitness mode (a 64-bit mode reaches the native system folders on a 64-bit
// Windows). The Windows build uses the ANSI file calls; the host build, which runs
// the unit tests, plain streams.
#pragma once

#include <optional>
#include <string>

namespace qm {

// The file's text; empty optional when there is no such file. A file that exists but
// cannot be read fails with a ScriptError naming it.
std::optional<std::string> ReadComponentFile(const std::string& path, const std::string& bitnessMode);

// Writes the text to path + ".dat" first and only then replaces path with it, so an
// old file is never lost to a write that fails half-way. Fails with a ScriptError
// naming the file.
void WriteComponentFile(const std::string& path, const std::string& text, const std::string& bitnessMode);

}  // namespace qm
