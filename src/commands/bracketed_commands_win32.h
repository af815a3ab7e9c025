// The file-system bracket of the bitness mode around whole commands (Windows build).
#pragma once

#include <initializer_list>

#include "script/command_table.h"

namespace qm {

// Replaces each named handler by one that runs it with file-system redirection
// switched off when the script's bitness mode asks for the native 64-bit view.
void BracketCommands(CommandTable& table, std::initializer_list<const char*> names);

}  // namespace qm
