// The component commands: define, delete and change components of the component
// store, read their state and size, and save or load the feature selections.
#pragma once

#include "commands/component_store.h"
#include "script/command_table.h"

namespace qm {

// Registers the ten component commands; they work on the given store (the
// process's store unless a test passes its own).
void RegisterComponentCommands(CommandTable& table, TComponentStore& store = Components());

}  // namespace qm
