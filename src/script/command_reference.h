// The words of the command reference (docs/commands.md): for every built-in command
// what it does, one line per parameter, what happens when it fails and a short
// example; and the variables the engine sets itself. The parameters' names and
// kinds are in command_parameters.h; these texts follow them in the same order.
// Kept apart from them so that a setup program that asks which parameters are
// passwords does not carry the reference's texts.
#pragma once

#include <string_view>
#include <vector>

namespace qm {

struct CommandReference {
  std::string_view name;
  std::string_view summary;
  std::vector<std::string_view> meanings;  // one per parameter of the command's spec
  std::string_view failure;
  std::string_view example;  // one script line, or lines joined by "\n"
};

// In the order of CommandSpecs().
const std::vector<CommandReference>& CommandReferences();

struct PredefinedVariable {
  std::string_view name;
  std::string_view meaning;
};

// The variables the engine sets before the first command, in the order a reader
// looks for them (product, folders, run, wizard, engine settings).
const std::vector<PredefinedVariable>& PredefinedVariables();

}  // namespace qm
