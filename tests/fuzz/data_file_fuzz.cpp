// The component data file reader takes any bytes without failing, and what it reads
// comes back unchanged when written and read again (so no value can shift the
// sections after it). The parsed data is also loaded into a store and the
// variables, and merged as saved selections, as a run would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/component_data.h"
#include "commands/component_data_file.h"

namespace {

bool Same(const qm::ComponentData& a, const qm::ComponentData& b) {
  return a.listsRead == b.listsRead && a.lists == b.lists && a.folders == b.folders &&
         a.sourceFolder == b.sourceFolder && a.settings == b.settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::ComponentData read = qm::ParseComponentData(text);

  // A complete file round-trips exactly. (Settings values holding "$NEWLINE$" stay
  // as they are; CR LF pairs only appear in values after a lone CR and LF marker,
  // which read back as the same two characters.)
  if (read.listsRead == qm::ComponentData::kListCount && read.folders.size() == 3 && read.sourceFolder) {
    qm::ComponentData again = qm::ParseComponentData(qm::FormatComponentData(read));
    for (auto& setting : read.settings) {
      // CR LF inside a setting value is written as "$NEWLINE$" by design.
      std::string& value = setting.second;
      for (size_t at = value.find("\r\n"); at != std::string::npos; at = value.find("\r\n", at))
        value.replace(at, 2, "$NEWLINE$");
    }
    if (!Same(read, again)) abort();
  }

  qm::TComponentStore store;
  qm::TVariableManager vars;
  std::vector<std::string> persisted;
  std::string bitness = "Win32";
  qm::LoadComponentData(read, store, vars, {persisted, bitness}, size % 2 == 0);
  if (!qm::IsBitnessMode(bitness)) abort();
  (void)store.TotalSelectedSize();
  store.AddSelectedSizes([](std::string_view name) { return static_cast<int64_t>(name.size()) << 60; });
  qm::MergeFeatureSelections(read, store);
  for (const std::string& name : store.Names()) (void)store.IsShownInTree(name);
  return 0;
}
