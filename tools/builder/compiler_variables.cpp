/*
 * Checks and applies compiler variables given as -D options. ParseDefine splits the option text
 * and tests it with CompilerVariableProblem. ApplyDefines then merges the accepted defines into
 * the source's variable list, replacing values by name.
 */
#include "builder/compiler_variables.h"

#include "script/text.h"

namespace qm::builder {

std::optional<std::string> CompilerVariableProblem(std::string_view name, std::string_view value) {
  if (name.empty()) return "a compiler variable needs a name";
  if (name.find('#') != std::string_view::npos)
    return "a compiler variable name cannot contain \"#\" (it is written #NAME# where used)";
  if (name == "$") return "a compiler variable cannot be named \"$\"";
  if (value == "$") return "a compiler variable's value cannot be a lone \"$\" (the compiled list ends at such a line)";
  // The compiled list holds one item per line.
  if (name.find_first_of("\r\n") != std::string_view::npos || value.find_first_of("\r\n") != std::string_view::npos)
    return "a compiler variable cannot hold a line break (write $NEWLINE$ instead)";
  return std::nullopt;
}

std::optional<Define> ParseDefine(std::string_view text, std::string& problem) {
  size_t eq = text.find('=');
  Define d;
  d.name = std::string(text.substr(0, eq));
  // Without "=" the define is a flag. "BETA" gives name BETA with value TRUE, and "A=" gives an
  // empty value, which passes. "=X" gives an empty name and is rejected.
  d.value = eq == std::string_view::npos ? "TRUE" : std::string(text.substr(eq + 1));
  if (auto p = CompilerVariableProblem(d.name, d.value)) {
    problem = *p;
    return std::nullopt;
  }
  return d;
}

void ApplyDefines(SetupSource& source, const std::vector<Define>& defines) {
  for (const Define& d : defines) {
    // Messages about the value (a character the code page lacks) name the option.
    SourcePos pos{"-D " + d.name, SourcePos::kNoLine};
    bool found = false;
    // The loop does not stop at the first match, so every source variable whose name matches,
    // ignoring case, takes the value and the option's position.
    for (CompilerVariable& v : source.compilerVariables) {
      if (!EqualsNoCase(v.name, d.name)) continue;
      v.value = d.value;
      v.pos = pos;
      found = true;
    }
    if (!found) source.compilerVariables.push_back({d.name, d.value, pos});
  }
}

}  // namespace qm::builder
