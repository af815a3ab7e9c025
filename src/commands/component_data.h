// What the component data file carries into and out of a run: the component store,
// the folders, the persisted variables and the settings kept with them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/component_data_file.h"
#include "commands/component_store.h"
#include "script/variables.h"

namespace qm {

// Source tag of the assignments made while loading a data file.
inline constexpr std::string_view kLoadComponentsTag = "LoadComponents";

// The parts of a run the data file reads and writes besides the store and the
// variables: the interpreter's persisted-variable list and bitness mode.
struct RunData {
  std::vector<std::string>& persisted;
  std::string& bitnessMode;
};

// The current state as a data file holds it. sourceFolder is the setup's source
// folder line (empty in a file the user saves).
ComponentData CollectComponentData(const TComponentStore& store, const TVariableManager& vars,
                                   const std::vector<std::string>& persisted, std::string_view bitnessMode,
                                   std::string sourceFolder);

// The text to write. In full, everything comes from current. Otherwise the six lists
// of the existing file are kept as they were (the installed selection stays what the
// last applied change made it) and the rest comes from current; an existing file
// without all six lists intact, or no file, gives way to current.
std::string ComposeDataFile(const ComponentData& current, const std::optional<std::string>& existingText, bool full);

// Writes the data file at path (through the file-system bracket of the bitness mode),
// in full or keeping the existing file's lists; the old file is replaced only once
// the new one is complete. Fails with a ScriptError naming the file.
void WriteDataFile(const std::string& path, const ComponentData& current, bool full, const std::string& bitnessMode);

// Loads a data file straight into the run: the lists replace the store's, the
// folders and the settings set their variables (and the persisted-variable list, or
// the bitness mode for KUVO64WOW). In maintenance the loaded selection counts as the
// installed product. Parts missing from a file cut short leave the run as it was.
void LoadComponentData(const ComponentData& data, TComponentStore& store, TVariableManager& vars, RunData run,
                       bool maintenance);

// Merges saved selections into the running setup: components it knows take the
// saved states, the deleted, hidden and locked lists are replaced; sizes, folders
// and variables of the running setup stay.
void MergeFeatureSelections(const ComponentData& data, TComponentStore& store);

// Whether a text names a bitness mode ("Win32", "x64", "ia64").
bool IsBitnessMode(std::string_view mode);

}  // namespace qm
