// The process, service, restart, scheduled-task and tray commands: "Run
// Program", "Run Program As", "Run Light Mode Setup", "Check Process",
// "Terminate Process", "Terminate Program", "Check Service", "Reboot Computer",
// "Reboot and Resume", "Reboot and Login", "Schedule Task", "Delete Scheduled
// Task" and "System Tray". Plug-in commands are in plugin_host.h.
#pragma once

#include <string>
#include <vector>

#include "commands/process_platform.h"
#include "script/command_table.h"

namespace qm {

// Registers the family over a platform that outlives the table.
void RegisterProcessCommands(CommandTable& table, ProcessPlatform& platform);

// The name "Check Service" reports for a service state (1 to 7), and
// "NOTINSTALLED" for anything else (a service that cannot be reached).
std::string ServiceStateName(int state);

// Puts back the light-mode setups that outlived their commands; with wait (the
// end of a run), waits a while at most for their programs to end first. Answers
// what could not be put back.
std::vector<std::string> SettleLightModeRuns(ProcessPlatform& platform, bool wait);

#ifdef _WIN32
// The Windows build: the family over the system.
void RegisterProcessCommands(CommandTable& table);
ProcessPlatform& SystemProcessPlatform();
// The end of a run: light-mode setups still running are waited for a while and
// put back; what cannot be is written to the trace.
void FinishProcessCommands();
#endif

}  // namespace qm
