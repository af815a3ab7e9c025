// File versions as the version commands read, write and compare them: four numbers
// (major, minor, release, build), compared in that order as unsigned numbers.
#pragma once

#include <string>
#include <string_view>

#include "commands/file_platform.h"

namespace qm {

// "major.minor.release.build" in decimal.
std::string VersionText(const FileVersion& version);

// A reference version written by a script: up to four dot-separated decimal
// numbers, missing ones counting as 0. A part that is not a number is a run-time
// error (ScriptError), except the last part written, which then counts as 0.
FileVersion ParseReferenceVersion(std::string_view text);

// Whether version is strictly higher than reference.
bool IsHigherVersion(const FileVersion& version, const FileVersion& reference);

}  // namespace qm
