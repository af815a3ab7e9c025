#include "system/tool_runner_win32.h"

#include <windows.h>

#include "win32/handles.h"

namespace qm {

namespace {

// How long one wait for the tool lasts before the thread's messages are handled
// again at the latest.
constexpr DWORD kWaitSlice = 1000;

}  // namespace

int Win32ToolRunner::Run(const ToolRun& run, const std::function<void()>& pump) {
  std::optional<std::string> line = ToolCommandLine(run);
  if (!line) return kToolNotStarted;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = run.show ? SW_SHOW : SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessA(run.program.c_str(), line->data(), nullptr, nullptr, FALSE, 0, nullptr,
                        run.folder.empty() ? nullptr : run.folder.c_str(), &startup, &process))
    return kToolNotStarted;
  win32::UniqueHandle thread(process.hThread), handle(process.hProcess);
  if (!run.wait) return 0;
  for (;;) {
    if (pump) pump();
    DWORD woke = ::MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, kWaitSlice, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.hProcess, &code)) return kToolNotStarted;
  return static_cast<int>(code);
}

}  // namespace qm
