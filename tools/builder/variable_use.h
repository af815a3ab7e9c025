// Variables a script reads but nothing ever sets. A "$NAME$" reference to a
// variable that does not exist stays in the text as it is written, so a typo in a
// name shows up on the customer's screen as "$TAGRETDIR$" rather than failing the
// build; the builder warns about such reads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/diagnostics.h"
#include "builder/setup_source.h"
#include "script/compiled_script.h"
#include "script/variables.h"

namespace qm::builder {

// The variables a command writes, by its parameters (1-based): result variables,
// loop variables, variables changed in place. Empty for commands that write none.
std::vector<size_t> WrittenParameters(std::string_view command);

// The names of the "$NAME$" references in text that would stay unexpanded if only
// the variables for which isSet holds existed, scanned the way the engine expands
// text. Only candidates that look like variable names (a letter or "_", then
// letters, digits and "_") count: "costs 5$ or 6$" reads nothing.
std::vector<std::string> UnsetReferences(std::string_view text, const std::function<bool(std::string_view)>& isSet);

// A warning at the first read of each variable that the script reads through a
// reference in a parameter of an enabled command but that is never set: not
// predefined by the engine, not among symbols (the variables the engine's check
// counts as set), not written by any command, enabled or not, and not bound to a
// control of a dialog the setup shows (dialogBindings). script is the compiled
// script as the engine loads it; source gives the commands' places. Nothing is
// reported when the script runs plug-in commands: a plug-in may set any variable.
std::vector<Diagnostic> UnsetVariableWarnings(const SetupSource& source, const qm::CompiledScript& script,
                                              const qm::TVariableManager& symbols,
                                              const std::vector<std::string>& dialogBindings);

}  // namespace qm::builder
