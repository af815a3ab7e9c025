// Files with secrets for a moment (a run's properties file): only the user who
// creates one may open it.
#pragma once

#include <string>

namespace qm::win32 {

// Creates the file anew (an existing one is deleted first, since it would keep
// its own rights) with one access entry, full access for the current user, and
// none inherited; then writes data. False when that fails (nothing is left).
bool CreatePrivateFile(const std::string& path, const std::string& data);

// The rights such a file is created with, in descriptor text: protected (no
// inherited entries), the given user alone, full access.
std::string PrivateFileRights(const std::string& sid);

// The current user's security identifier in string form ("S-1-5-21-..."); empty
// when it cannot be read.
std::string CurrentUserSid();

}  // namespace qm::win32
