// Folders for helper programs and libraries written before they are run: each is
// created new by this process, so nobody can have placed files in it beforehand.
#pragma once

#include <optional>
#include <string>

namespace qm::win32 {

// Creates the first of parent + stem + "1", "2", ... that does not exist yet and
// returns it with a trailing backslash; nothing when none can be created.
std::optional<std::string> CreateFreshFolder(const std::string& parent, const std::string& stem);

}  // namespace qm::win32
