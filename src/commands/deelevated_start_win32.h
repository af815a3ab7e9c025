// Starting a program with the rights of the desktop shell instead of this
// process's own: an elevated setup starts, say, the product it installed as the
// user who is logged on, not as administrator. The shell's token is duplicated,
// the privileges an ordinary user lacks are removed from the copy, and the
// program is created with it.
#pragma once

#include <windows.h>

#include <string>

#include "commands/run_jobs.h"
#include "win32/handles.h"

namespace qm {

struct DeElevatedStart {
  // The program runs with this process's rights anyway: the system has no
  // elevation, or this process is not elevated. Nothing was started.
  bool notNeeded = false;
  RunStart start = RunStart::Started;
  win32::UniqueHandle process;
};

// Starts the command line with a new console, the environment block (empty:
// this process's environment) and the start-up window state. When the program
// cannot be started with the shell's rights the failure is reported, and it is
// never started with this process's (elevated) rights instead.
DeElevatedStart StartDeElevated(const std::string& commandLine, const std::string& folder,
                                const std::string& environment, int showCommand);

}  // namespace qm
