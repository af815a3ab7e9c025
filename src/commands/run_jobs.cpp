/*
 * Prepares and reports program runs: the exit code a run leaves for the script, the quoted command
 * line, the environment block and the window state of a show mode.
 */
#include "commands/run_jobs.h"

#include "script/text.h"

namespace qm {

namespace {

// The system's window states (ShowWindow codes).
constexpr int kSwHide = 0;
constexpr int kSwShowMinimized = 2;
constexpr int kSwMaximize = 3;
constexpr int kSwShow = 5;
constexpr int kSwShowMinNoActive = 7;

}  // namespace

RunAsJob::~RunAsJob() { WipeSecret(password); }

int32_t ExitCodeOf(const RunResult& result) {
  // Cancellation wins over how far the run got, so a cancelled run reports -314 even after it
  // started.
  if (result.cancelled) return run_exit::kCancelled;
  switch (result.start) {
    case RunStart::Started:
      return result.exitCode;
    case RunStart::ShellFailed:
      return run_exit::kShellFailed;
    // A missing logon start shares the shell-failure code -1.
    case RunStart::LogonStartMissing:
      return run_exit::kShellFailed;
    case RunStart::CreateFailed:
      return run_exit::kCreateFailed;
    case RunStart::ShellProcessUnavailable:
      return run_exit::kShellProcessUnavailable;
    case RunStart::ShellTokenUnavailable:
      return run_exit::kShellTokenUnavailable;
    case RunStart::TokenNotDuplicated:
      return run_exit::kTokenNotDuplicated;
    case RunStart::TokenStartMissing:
      return run_exit::kTokenStartMissing;
  }
  // Reached only for a value outside the listed enumerators.
  return run_exit::kShellFailed;
}

std::string QuotedCommandLine(std::string_view program, std::string_view arguments) {
  std::string line = "\"" + std::string(program) + "\"";
  if (!arguments.empty()) line += " " + std::string(arguments);
  return line;
}

std::string EnvironmentBlock(std::string_view text) {
  if (text.empty()) return {};
  std::string block;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    block += line;
    block.push_back('\0');
  }
  // Example: "A=1", an empty line and "B=2" give "A=1\0B=2\0\0"; the empty line adds nothing.
  block.push_back('\0');
  // A text of empty lines only still needs a block of its own: two NULs.
  if (block.size() == 1) block.push_back('\0');
  return block;
}

int ShowCommandOf(int showMode) {
  switch (showMode) {
    case 1:
      return kSwHide;
    case 2:
      return kSwMaximize;
    case 3:
      return kSwShowMinimized;
    case 4:
      return kSwShowMinNoActive;
  }
  return kSwShow;
}

}  // namespace qm
