// What an install-time command tells the package while the native engine is
// off. The package (built for this setup) holds a part for every such command,
// switched on by the condition property "A" + the command's header, and takes
// the command's variable texts from the properties "P" + header + "_1" ... "_5".
// Each command passes a fixed list of its parameters, so that "_k" always means
// the same parameter; one is passed only when it refers to a variable, expanded
// (path-normalised where the native engine takes it as a path).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {
class Interpreter;
}

namespace qm::msi {

struct PassedParameter {
  int number;             // the command's parameter
  bool path = false;      // path-normalised
  bool beforeBar = false; // only the text before its first "|"
  bool secret = false;    // always a secret (a password)
};

// The parameters a command passes as "_1", "_2", ...; empty for a name that is
// not an install-time command.
const std::vector<PassedParameter>& PassedParameters(std::string_view command);

// The header of the current command of in: the one the header pass found, or
// the compiled script's (the rebuild text when it has none).
std::string CommandHeaderOf(Interpreter& in);

// The package's directory key of a command's shortcuts, and its condition and
// parameter property names.
std::string ShortcutDirectoryKey(std::string_view header);
std::string ConditionProperty(std::string_view header);
std::string ParameterProperty(std::string_view header, size_t k);

// Adds the properties of the current command of in to the run's assignments.
// Fails with the rebuild text when the command has no header.
void AddCommandProperties(Interpreter& in);

}  // namespace qm::msi
