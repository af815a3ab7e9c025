// Which of two files is newer, as the overwrite policy asks it: by their
// four-part version when both carry one, else by their last write time; a file
// without a version is never newer than one that has one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/native_machine.h"

namespace qm::native {

// A version of 0.0.0.0 counts as no version.
std::optional<FileVersion> UsableVersion(const std::optional<FileVersion>& version);

bool IsNewer(const std::optional<FileVersion>& sourceVersion, const std::optional<int64_t>& sourceTime,
             const std::optional<FileVersion>& targetVersion, const std::optional<int64_t>& targetTime);

// "1.2.3.4", or "<no version information>".
std::string VersionText(const std::optional<FileVersion>& version);

}  // namespace qm::native
