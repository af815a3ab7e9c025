// Privileges of this process's token.
#pragma once

namespace qm::win32 {

// Enables a privilege (e.g. "SeShutdownPrivilege") in this process's token;
// false when the token does not hold it or cannot be changed.
bool EnablePrivilege(const char* name);

}  // namespace qm::win32
