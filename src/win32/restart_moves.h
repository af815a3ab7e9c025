// The file moves and deletions the system carries out at its next restart
// (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT): read back, and taken back one by
// one, so that an undo can withdraw a replacement it had scheduled.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace qm::win32 {

// The waiting operations in order, as (from, to) in Win32 form; to is empty for a
// deletion.
std::vector<std::pair<std::string, std::string>> PendingRestartMoves();

// Removes the operation waiting for the file from (letter case ignored). A Win32
// error code, ERROR_FILE_NOT_FOUND when none waits for it.
DWORD CancelRestartMove(const std::string& from);

// The list's text form: the value holds pairs of NT paths ("\??\C:\a"), a
// destination marked "!" when it may be replaced, and an empty destination for a
// deletion. Exposed for the tests.
std::vector<std::pair<std::string, std::string>> ParseRestartMoves(const std::vector<std::string>& entries);

}  // namespace qm::win32
