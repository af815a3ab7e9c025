// "Extract Path": one part of a path, chosen by a part code. Also the drive part
// that "Convert Path" uses to tell relative paths from absolute ones.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The codes:
//   0 file name with extension        1 file name without its extension
//   2 extension without the dot       3 folder part, ending with a backslash
//   4 parent of the folder part       5 drive part ("C:\" or "\\server\share\")
//   6 the whole path with doubled backslashes folded (a UNC prefix keeps its pair)
// Any other code gives the path unchanged. A part that is empty stays empty: no
// backslash is added to nothing.
std::string ExtractPathPart(std::string_view path, long long code);

// The drive of a path: "C:" for a drive letter, "\\server\share" for a UNC path,
// empty otherwise.
std::string PathDrive(std::string_view path);

}  // namespace qm
