// The IIS and shell-integration commands of the Windows build: "Get IIS Site List"
// ... "IIS Anonymous User", "Create/Delete Media Center", "Create/Delete Games
// Explorer" and "System Restore", with the file-system bracket where the commands
// take it. The libraries these commands write out belong to the command table and
// are removed with it at the end of the run.
#pragma once

#include "script/command_table.h"

namespace qm {

void RegisterIisAndShellCommands(CommandTable& table);

}  // namespace qm
