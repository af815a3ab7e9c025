/*
 * Supplies the IIS services on Windows. The version test reads the major and minor version from
 * the IIS setup registry key through the system probe and hands them to IisIsVersion7OrLater.
 * Library asks the library client to ensure its files are written before handing the client out.
 * Metabase builds a fresh automation-backed metabase for the host on each call. RunTool launches a
 * program hidden through the shell and waits for it while still dispatching the thread's messages.
 */
#include "system/iis_services_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "system/system_info.h"
#include "system/system_probe_win32.h"
#include "win32/handles.h"
#include "win32/thread_messages.h"

namespace qm {

namespace {

constexpr const char* kIisSetupKey = "SOFTWARE\\Microsoft\\INetStp";
// The longest single wait before queued thread messages are dispatched again while a tool runs.
constexpr DWORD kToolPollMs = 200;

}  // namespace

bool Win32IisServices::Iis7OrLater() {
  SystemProbe& probe = Win32Probe();
  return IisIsVersion7OrLater(probe.RegistryInteger(RegistryHive::LocalMachine, kIisSetupKey, "MajorVersion", ""),
                              probe.RegistryInteger(RegistryHive::LocalMachine, kIisSetupKey, "MinorVersion", ""));
}

IisAdministration& Win32IisServices::Library() {
  library_.EnsureWritten();
  return library_;
}

// Each call destroys the metabase made by the previous call, so callers must not hold the returned
// reference across calls.
IisAdministration& Win32IisServices::Metabase(const std::string& host) {
  metabase_ = std::make_unique<IisMetabase>(automation_, host);
  return *metabase_;
}

std::string Win32IisServices::WindowsFolder() { return Win32Probe().WindowsFolder(); }

void Win32IisServices::RunTool(const std::string& program, const std::string& arguments, const std::string& folder) {
  // Holds the thread in a single-threaded COM apartment for the duration of the ShellExecuteEx
  // calls.
  win32::ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  // Keeps the process handle for the wait below and suppresses the shell's error dialogs.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  if (!::ShellExecuteExA(&info)) {
    // When the "open" verb fails, the launch is retried with the default verb; if that also fails
    // the tool is skipped silently.
    info.lpVerb = nullptr;
    if (!::ShellExecuteExA(&info)) return;
  }
  win32::UniqueHandle process(info.hProcess);
  // The shell can succeed without returning a process handle, and then there is nothing to wait
  // for.
  if (!process) return;
  HANDLE handle = process.get();
  for (;;) {
    // Wakes when the process ends, when input arrives or after kToolPollMs. Only the end of the
    // process or a failed wait ends the loop; every other wake pumps the messages and waits again.
    DWORD woke = ::MsgWaitForMultipleObjects(1, &handle, FALSE, kToolPollMs, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    win32::RunThreadMessages();
  }
}

}  // namespace qm
