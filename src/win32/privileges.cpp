/*
 * Enables one named privilege in the process token by looking up its identifier and adjusting the
 * token.
 */
#include "win32/privileges.h"

#include <windows.h>

#include "win32/handles.h"

namespace qm::win32 {

bool EnablePrivilege(const char* name) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  UniqueHandle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  // A single entry is set to enabled; the token's other privileges are left as they are.
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  // Success with ERROR_NOT_ALL_ASSIGNED means the token does not hold it.
  return ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr) &&
         ::GetLastError() == ERROR_SUCCESS;
}

}  // namespace qm::win32
