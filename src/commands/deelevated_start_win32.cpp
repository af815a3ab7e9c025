/*
 * Starts a program with a reduced copy of the token held by the process that owns the shell
 * window. It first checks whether this is needed at all: the system must report major version 6 or
 * later, and this process must run at high integrity or above. If not, the result is marked
 * notNeeded and nothing is started. Otherwise it opens the shell process, duplicates its token as
 * a primary token, strips the listed privileges and starts the program through
 * CreateProcessWithTokenW, which is looked up at run time. A failing step returns its RunStart
 * code with no process handle.
 */
#include "commands/deelevated_start_win32.h"

#include "win32/privileges.h"
#include "win32/text.h"

namespace qm {

namespace {

constexpr DWORD kHighIntegrity = 0x3000;
constexpr const char* kShellWindowClass = "Progman";

// What an ordinary user lacks, removed from the shell token's copy in this order
// (a privilege the system does not know is skipped).
constexpr const char* kRemovedPrivileges[] = {
    "SeCreateGlobalPrivilege",
    "SeBackupPrivilege",
    "SeCreatePagefilePrivilege",
    "SeCreateSymbolicLinkPrivilege",
    "SeDebugPrivilege",
    "SeImpersonatePrivilege",
    "SeIncreaseBasePriorityPrivilege",
    "SeIncreaseQuotaPrivilege",
    "SeLoadDriverPrivilege",
    "SeManageVolumePrivilege",
    "SeProfileSingleProcessPrivilege",
    "SeRemoteShutdownPrivilege",
    "SeRestorePrivilege",
    "SeSecurityPrivilege",
    "SeSystemEnvironmentPrivilege",
    "SeSystemProfilePrivilege",
    "SeSystemtimePrivilege",
    "SeTakeOwnershipPrivilege",
};

using CreateProcessWithTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                                               LPPROCESS_INFORMATION);

bool ElevationExists() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return ::GetVersionExA(&version) && version.dwMajorVersion >= 6;
}

// The integrity level of a token (its mandatory label's last sub-authority);
// 0 when it cannot be read.
DWORD IntegrityOf(HANDLE token) {
  // This first call passes no buffer and only learns the size needed; its expected failure is
  // ignored.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0) return 0;
  std::string buffer(size, '\0');
  if (!::GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) return 0;
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
  UCHAR count = *::GetSidSubAuthorityCount(sid);
  // The level is the last sub-authority of the label's SID; a SID with no sub-authorities gives 0.
  return count ? *::GetSidSubAuthority(sid, count - 1) : 0;
}

bool ThisProcessIsElevated() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  win32::UniqueHandle token(raw);
  // Any level at or above kHighIntegrity counts as elevated; a level that cannot be read (0)
  // counts as not elevated.
  return IntegrityOf(token.get()) >= kHighIntegrity;
}

void RemovePrivileges(HANDLE token) {
  // Each privilege is removed in its own call, so one the system rejects does not stop the rest;
  // the results of the adjustments are not checked.
  for (const char* name : kRemovedPrivileges) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    if (!::LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) continue;
    ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
}

DeElevatedStart Failed(RunStart start) {
  DeElevatedStart result;
  result.start = start;
  return result;
}

}  // namespace

DeElevatedStart StartDeElevated(const std::string& commandLine, const std::string& folder,
                                const std::string& environment, int showCommand) {
  if (!ElevationExists() || !ThisProcessIsElevated()) {
    DeElevatedStart result;
    result.notNeeded = true;
    return result;
  }
  // The debug privilege helps to open the shell's process; without it the
  // attempt is still made, and its failure reported.
  win32::EnablePrivilege("SeDebugPrivilege");
  // The shell window is found by its class name. Without that window, or a process ID for it,
  // there is no token to copy.
  HWND shellWindow = ::FindWindowA(kShellWindowClass, nullptr);
  DWORD shellId = 0;
  if (!shellWindow || !::GetWindowThreadProcessId(shellWindow, &shellId) || !shellId)
    return Failed(RunStart::ShellProcessUnavailable);
  win32::UniqueHandle shell(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellId));
  if (!shell) return Failed(RunStart::ShellProcessUnavailable);
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(shell.get(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw))
    return Failed(RunStart::ShellTokenUnavailable);
  win32::UniqueHandle shellToken(raw);
  raw = nullptr;
  // CreateProcessWithTokenW needs a primary token, hence TokenPrimary. The copy can have
  // privileges removed without changing the shell's own token.
  if (!::DuplicateTokenEx(shellToken.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &raw))
    return Failed(RunStart::TokenNotDuplicated);
  win32::UniqueHandle token(raw);
  RemovePrivileges(token.get());

  // Resolved at run time, so a system without this export reports TokenStartMissing instead of
  // failing to load.
  auto createWithToken = reinterpret_cast<CreateProcessWithTokenFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "CreateProcessWithTokenW")));
  if (!createWithToken) return Failed(RunStart::TokenStartMissing);

  std::wstring line = win32::Widen(commandLine);
  std::wstring directory = win32::Widen(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION info{};
  // The text is passed as it is as an ANSI environment block, since no Unicode environment flag is
  // set; the empty text passes null, which gives the new process this process's environment.
  void* block = environment.empty() ? nullptr : const_cast<char*>(environment.data());
  if (!createWithToken(token.get(), 0, nullptr, line.data(), CREATE_NEW_CONSOLE, block,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &info))
    return Failed(RunStart::CreateFailed);
  ::CloseHandle(info.hThread);
  DeElevatedStart result;
  // Only the process handle is kept; the thread handle was closed above.
  result.process.reset(info.hProcess);
  return result;
}

}  // namespace qm
