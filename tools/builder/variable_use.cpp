#include "builder/variable_use.h"

#include <cctype>
#include <unordered_set>

#include "builder/command_names.h"
#include "script/comma_text.h"
#include "script/command_parameters.h"
#include "script/text.h"

namespace qm::builder {

namespace {

using NameSet = std::unordered_set<std::string, NoCaseHash, NoCaseEqual>;

// The marker between a Set Variable's name and its persist flag.
constexpr std::string_view kPersistMarker = "$KUVO$KUVO$";

// The variable a written parameter names: a Set Variable's name before its persist
// marker, without the dollar signs that may enclose it.
std::string WrittenName(std::string_view command, std::string_view text) {
  if (command == "Set Variable") text = text.substr(0, text.find(kPersistMarker));
  if (text.size() >= 2 && text.front() == '$' && text.back() == '$') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

bool LooksLikeVariableName(std::string_view name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace

std::vector<size_t> WrittenParameters(std::string_view command) {
  const qm::CommandSpec* spec = qm::FindCommandSpec(command);
  return spec ? qm::SetVariableParameters(*spec) : std::vector<size_t>{};
}

std::vector<std::string> UnsetReferences(std::string_view text, const std::function<bool(std::string_view)>& isSet) {
  std::vector<std::string> names;
  // As the engine expands: a candidate that names no variable leaves its closing
  // "$" free to open the next reference.
  size_t from = 0;
  for (;;) {
    size_t open = text.find('$', from);
    if (open == std::string_view::npos) break;
    size_t close = text.find('$', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && isSet(name)) {
      from = close + 1;
      continue;
    }
    if (LooksLikeVariableName(name)) names.emplace_back(name);
    from = close;
  }
  return names;
}

std::vector<Diagnostic> UnsetVariableWarnings(const SetupSource& source, const qm::CompiledScript& script,
                                              const qm::TVariableManager& symbols,
                                              const std::vector<std::string>& dialogBindings) {
  const size_t count = std::min(script.CommandCount(), source.commands.size());
  const qm::ParameterSet parameters = script.Parameters();
  for (size_t i = 0; i < count; ++i)
    if (!script.IsDisabled(i) && script.IsPluginCommand(script.CommandName(i))) return {};

  // A command that is disabled now may be enabled by the author later: whatever
  // any command writes counts as set.
  NameSet set(dialogBindings.begin(), dialogBindings.end());
  for (size_t i = 0; i < count; ++i)
    for (size_t k : WrittenParameters(script.CommandName(i)))
      set.insert(WrittenName(script.CommandName(i), qm::Parameter(parameters, script.CommandGuid(i), k)));
  auto isSet = [&](std::string_view name) {
    // KUVO_ names are the engine's own, set by it while it runs.
    return set.count(std::string(name)) > 0 || symbols.Exists(name) || StartsWithNoCase(name, "KUVO_");
  };

  // Names to suggest for a misspelt one: the set ones and the engine's own.
  std::vector<std::string> known(set.begin(), set.end());
  std::vector<std::string> snapshot = FromCommaText(symbols.Snapshot());
  for (size_t i = 0; i < snapshot.size(); i += 2) known.push_back(snapshot[i]);

  std::vector<Diagnostic> warnings;
  NameSet warned;
  for (size_t i = 0; i < count; ++i) {
    if (script.IsDisabled(i)) continue;
    const std::string& command = script.CommandName(i);
    const std::vector<size_t> written = WrittenParameters(command);
    for (size_t k = 1; k <= source.commands[i].parameters.size(); ++k) {
      if (std::find(written.begin(), written.end(), k) != written.end()) continue;
      for (const std::string& name : UnsetReferences(qm::Parameter(parameters, script.CommandGuid(i), k), isSet)) {
        if (!warned.insert(name).second) continue;
        std::string message = "variable \"" + name + "\" is read but never set: the text keeps \"$" + name +
                              "$\" as it is written, unless the setup's command line sets " + name;
        if (auto hint = SuggestName(name, known)) message += "; did you mean \"" + *hint + "\"?";
        warnings.push_back({source.commands[i].pos, message});
      }
    }
  }
  return warnings;
}

}  // namespace qm::builder
