/*
 * Starts a program with the given command line, with its window hidden and no handles inherited,
 * and blocks until it exits. It answers the exit code, or -1 when the process cannot start or the
 * code cannot be read.
 */
#include "system/iis_command_runner_win32.h"

#include <windows.h>

#include <vector>

#include "win32/handles.h"

namespace qm {

int Win32IisCommandRunner::Run(const std::string& program, const std::string& commandLine) {
  // CreateProcessA may write into its command-line buffer, so it gets a writable copy with a
  // terminating null.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  // The program is named as the application, so nothing is searched for.
  if (!::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
    return -1;
  win32::UniqueHandle thread(process.hThread), handle(process.hProcess);
  ::WaitForSingleObject(handle.get(), INFINITE);
  DWORD code = 0;
  return ::GetExitCodeProcess(handle.get(), &code) ? static_cast<int>(code) : -1;
}

}  // namespace qm
