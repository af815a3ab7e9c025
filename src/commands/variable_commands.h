// The immediate commands that create and transform variables: assignment, string
// parsing and replacement, case and path conversion, environment look-up, integer
// arithmetic, expression evaluation, temporary file names, translated variables and
// the script's bitness mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/variable_platform.h"
#include "script/command_table.h"

namespace qm {

// Registers the family's handlers. The one-argument form (Windows build) uses the
// system and puts the file-system bracket of the bitness mode around the commands
// that touch files; the other form takes the platform from the caller.
void RegisterVariableCommands(CommandTable& table);
void RegisterVariableCommands(CommandTable& table, VariablePlatform& platform);

// Parameter 1 of "Set Variable": a name, optionally followed by the marker
// "$KUVO$KUVO$" and a flag that asks for the variable to be kept in the maintenance
// data (only the exact text "TRUE" does).
inline constexpr std::string_view kPersistMarker = "$KUVO$KUVO$";
struct SetVariableTarget {
  std::string name;
  bool persist = false;
};
SetVariableTarget SplitPersistMarker(std::string_view parameter);

// Appends name to the persisted-variable list unless it is there already (names
// compared ignoring case).
void AddPersistedVariable(std::vector<std::string>& list, const std::string& name);

}  // namespace qm
