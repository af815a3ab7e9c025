// The program runs of "Run Program", "Run Program As" and "Run Light Mode Setup":
// what a run is asked to do, how it ended, and the exit codes the engine itself
// puts in the script's exit-code variable when a program could not be run. Also
// the texts a run is started with: the quoted command line and the environment
// block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/secret_text.h"

namespace qm {

// Exit codes the engine reports in place of a program's own.
namespace run_exit {
inline constexpr int kCancelled = -314;    // the user cancelled while the program ran
inline constexpr int kShellFailed = -1;    // the shell could not start it; no logon start; light mode not prepared
inline constexpr int kCreateFailed = -11;  // the process could not be created
inline constexpr int kShellProcessUnavailable = -7;  // de-elevation: the desktop shell's process cannot be opened
inline constexpr int kShellTokenUnavailable = -8;    // de-elevation: its token cannot be opened
inline constexpr int kTokenNotDuplicated = -9;       // de-elevation: its token cannot be duplicated
inline constexpr int kTokenStartMissing = 0;         // de-elevation: the system has no token-based start
inline constexpr int kStillActive = 259;             // the program still runs (the command did not wait)
}  // namespace run_exit

// The user name of "Run Program As" that asks for the program to run with the
// desktop shell's (not elevated) rights instead of another user's.
inline constexpr std::string_view kDeElevatedUser = "$KUVO_UAC$";

// "Run Program" and "Run Light Mode Setup".
struct RunJob {
  std::string program;
  std::string arguments;
  std::string folder;  // the working folder: the program's own folder
  bool hidden = false;
  bool wait = true;
};

// "Run Program As". The password is wiped when the job goes.
struct RunAsJob {
  RunAsJob() = default;
  RunAsJob(const RunAsJob&) = delete;
  RunAsJob& operator=(const RunAsJob&) = delete;
  ~RunAsJob();

  std::string program;
  std::string folder;  // working folder; empty: the current one
  std::string arguments;
  int showMode = 0;  // see ShowCommandOf
  std::string user;  // empty: this process's rights; kDeElevatedUser: the shell's
  std::string password;
  std::string domain;
  std::string environment;  // lines separated by CR LF; empty: this process's environment
  bool wait = true;
};

// How far a run got.
enum class RunStart {
  Started,                  // the process ran; its exit code counts
  ShellFailed,              // neither the "open" verb nor the default verb started it
  LogonStartMissing,        // the system has no logon-based start
  CreateFailed,             // the process could not be created
  ShellProcessUnavailable,  // de-elevation failures, see run_exit
  ShellTokenUnavailable,
  TokenNotDuplicated,
  TokenStartMissing,
};

// A started program that may outlive the command that started it.
class RunningProgram {
 public:
  virtual ~RunningProgram() = default;
  virtual bool Ended() = 0;
  // Waits at most timeoutMs for the program to end; true when it has ended.
  virtual bool WaitForEnd(unsigned timeoutMs) = 0;
};

struct RunResult {
  RunStart start = RunStart::ShellFailed;
  int32_t exitCode = 0;                     // the process's exit code (or kStillActive) when it started
  bool cancelled = false;                   // the user cancelled while the command waited
  std::shared_ptr<RunningProgram> process;  // the started process, when known
};

// The code the exit-code variable receives.
int32_t ExitCodeOf(const RunResult& result);

// The command line of a created process: the program in double quotes, a blank
// and the arguments (no blank when there are none).
std::string QuotedCommandLine(std::string_view program, std::string_view arguments);

// The environment block of an environment text: each line (CR LF separated)
// becomes an entry ended by a NUL, and the block ends with an extra NUL. Empty
// lines are left out, since an empty entry would end the block early. Empty
// text gives an empty block (the process inherits the environment).
std::string EnvironmentBlock(std::string_view text);

// The window state of a show-mode code: 0 shown, 1 hidden, 2 maximised, 3
// minimised, 4 minimised without activation; other codes show it normally.
int ShowCommandOf(int showMode);

}  // namespace qm
