// The main program: prepares the run, hands the appended script to the interpreter
// and cleans up. Returns the process exit code.
#pragma once

#include "script/command_table.h"

namespace qm {

int RunSetup();
// The same with another dispatch table (test builds of the engine add stand-ins).
int RunSetup(CommandTable (*buildCommands)());

}  // namespace qm
