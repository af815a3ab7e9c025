#include "commands/component_data.h"

#include "commands/component_file_io.h"
#include "commands/variable_commands.h"
#include "script/text.h"

namespace qm {

namespace {

constexpr std::string_view kOverrideCache = "OVERRIDECACHE";
constexpr std::string_view kNativeEngine = "NATIVE_ENGINE";
constexpr std::string_view kFolderVariables[] = {"TARGETDIR", "ALLUSERS", "STARTMENU"};

}  // namespace

bool IsBitnessMode(std::string_view mode) { return mode == "Win32" || mode == "x64" || mode == "ia64"; }

ComponentData CollectComponentData(const TComponentStore& store, const TVariableManager& vars,
                                   const std::vector<std::string>& persisted, std::string_view bitnessMode,
                                   std::string sourceFolder) {
  ComponentData data;
  data.lists[ComponentData::kComponents] = store.Names();
  data.lists[ComponentData::kStates] = store.States();
  data.lists[ComponentData::kDeleted] = store.Deleted();
  data.lists[ComponentData::kHidden] = store.Hidden();
  data.lists[ComponentData::kLocked] = store.Locked();
  data.lists[ComponentData::kSpace] = store.SpaceList();
  for (std::string_view name : kFolderVariables) data.folders.push_back(vars.Get(name));
  data.sourceFolder = std::move(sourceFolder);
  for (const std::string& name : persisted) data.settings.emplace_back(name, vars.Get(name));
  data.settings.emplace_back(std::string(kBitnessSetting), std::string(bitnessMode));
  data.settings.emplace_back(std::string(kOverrideCache), vars.Get(kOverrideCache));
  data.settings.emplace_back(std::string(kNativeEngine), vars.Get(kNativeEngine));
  return data;
}

std::string ComposeDataFile(const ComponentData& current, const std::optional<std::string>& existingText, bool full) {
  if (full || !existingText) return FormatComponentData(current);
  ComponentData existing = ParseComponentData(*existingText);
  if (existing.listsRead < ComponentData::kListCount) return FormatComponentData(current);
  ComponentData kept = current;
  kept.lists = std::move(existing.lists);
  return FormatComponentData(kept);
}

void WriteDataFile(const std::string& path, const ComponentData& current, bool full, const std::string& bitnessMode) {
  std::optional<std::string> existing;
  if (!full) existing = ReadComponentFile(path, bitnessMode);
  WriteComponentFile(path, ComposeDataFile(current, existing, full), bitnessMode);
}

void LoadComponentData(const ComponentData& data, TComponentStore& store, TVariableManager& vars, RunData run,
                       bool maintenance) {
  const auto& lists = data.lists;
  if (data.listsRead > ComponentData::kComponents) {
    std::vector<std::string> states;
    if (data.listsRead > ComponentData::kStates) states = lists[ComponentData::kStates];
    store.ReplaceComponents(lists[ComponentData::kComponents], std::move(states));
  }
  if (data.listsRead > ComponentData::kDeleted) store.ReplaceDeleted(lists[ComponentData::kDeleted]);
  if (data.listsRead > ComponentData::kHidden) store.ReplaceHidden(lists[ComponentData::kHidden]);
  if (data.listsRead > ComponentData::kLocked) store.ReplaceLocked(lists[ComponentData::kLocked]);
  if (data.listsRead > ComponentData::kSpace) store.ReplaceSpaceList(lists[ComponentData::kSpace]);

  for (size_t i = 0; i < data.folders.size() && i < std::size(kFolderVariables); ++i)
    vars.SetVariable(kFolderVariables[i], data.folders[i], kLoadComponentsTag);
  if (data.sourceFolder) store.SetSourceFolder(*data.sourceFolder);

  for (const auto& [name, value] : data.settings) {
    if (name.empty()) continue;
    if (EqualsNoCase(name, kBitnessSetting)) {
      // Only a mode the engine knows: anything else would switch the file-system
      // bracket and registry view on a guess.
      if (IsBitnessMode(value)) run.bitnessMode = value;
      continue;
    }
    AddPersistedVariable(run.persisted, name);
    vars.SetVariable(name, value, kLoadComponentsTag);
  }

  if (maintenance)
    store.MarkSelectionInstalled();
  else
    store.ForgetInstalled();
}

void MergeFeatureSelections(const ComponentData& data, TComponentStore& store) {
  const auto& lists = data.lists;
  if (data.listsRead > ComponentData::kStates) {
    const auto& names = lists[ComponentData::kComponents];
    const auto& states = lists[ComponentData::kStates];
    for (size_t i = 0; i < names.size() && i < states.size(); ++i) {
      long index = store.IndexOf(names[i]);
      if (index >= 0) store.SetStateAt(static_cast<size_t>(index), states[i]);
    }
  }
  if (data.listsRead > ComponentData::kDeleted) store.ReplaceDeleted(lists[ComponentData::kDeleted]);
  if (data.listsRead > ComponentData::kHidden) store.ReplaceHidden(lists[ComponentData::kHidden]);
  if (data.listsRead > ComponentData::kLocked) store.ReplaceLocked(lists[ComponentData::kLocked]);
}

}  // namespace qm
