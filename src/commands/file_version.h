// File versions as "Get File Version" writes them and "Check File Version" compares
// them: four numbers (major, minor, release, build), compared in that order.
#pragma once

#include <string>
#include <string_view>

#include "commands/file_platform.h"

namespace qm {

// "major.minor.release.build" in decimal.
std::string VersionText(const FileVersion& version);

// Whether version is strictly higher than another file's, or than a version written
// by a script (up to four dot-separated numbers, missing ones 0; a part other than
// the last that is no number is a run-time error, the last then counts as 0).
bool IsHigherVersion(const FileVersion& version, const FileVersion& reference);
bool IsHigherVersion(const FileVersion& version, std::string_view referenceText);

}  // namespace qm
