// "Reboot Computer", "Reboot and Resume" and "Reboot and Login": the computer is
// asked to restart and the script ends; the exit code tells whoever started the
// setup that a restart was started (1641) or is still needed (3010). The two
// resuming forms first write an entry that starts the setup again, with the
// same command line, at the next logon (RunOnce) or at every logon until the
// setup runs again (Run). Every start of the setup deletes the entry; both
// name it by the rule of script/resume_entry.h.
#pragma once

#include <string>
#include <string_view>

#include "commands/process_platform.h"
#include "script/interpreter.h"

namespace qm {

namespace restart_exit {
inline constexpr int kRestartStarted = 1641;
inline constexpr int kRestartNeeded = 3010;
}  // namespace restart_exit

struct ResumeEntry {
  Hive hive = Hive::CurrentUser;
  std::string key;
  std::string name;
  std::string data;
};

struct ResumeRequest {
  bool everyLogon = false;  // Run (Reboot and Login) instead of RunOnce
  bool allUsers = false;    // ALLUSERS
  std::string productCode;
  std::string program;          // the program the user started
  std::string commandLine;      // its command-line tail
  bool hasAssignments = false;  // the command line sets variables (NAME=VALUE)
};


// The entry. Its data is the program in double quotes (a path with blanks must
// not turn into arguments), then a blank and the command line when there is
// one. Variables set on the command line may be secrets, so an entry that
// carries them stays in the current user's own hive, which other users cannot
// read, also for a setup for all users.
ResumeEntry MakeResumeEntry(const ResumeRequest& request);

void RebootComputer(Interpreter& in, ProcessPlatform& platform);
void RebootAndResume(Interpreter& in, ProcessPlatform& platform, bool everyLogon);

}  // namespace qm
