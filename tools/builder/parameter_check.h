// Every command line checked against the description of the command's parameters
// (script/command_parameters.h) before anything is written: a number that is no
// number, a boolean that is neither TRUE nor FALSE, a comparison or a code that
// does not exist, a variable name that is no name, a parameter a command cannot
// do without, more parameters than the command takes. The engine would read such
// a line without a word and misbehave on the customer's machine.
//
// What only the run can know is not guessed: a value holding a "$NAME$"
// reference or a "#NAME#" compiler variable passes any kind's check.
#pragma once

#include <vector>

#include "builder/diagnostics.h"
#include "builder/setup_source.h"

namespace qm::builder {

// Adds each mistake to problems at the line of its command, naming the parameter
// (with a suggestion where one fits), and returns warnings for values that are
// legal but suspicious: a value in a place the engine does not read, a code the
// engine replaces by its default, a password written into the setup in the clear,
// a result variable spelt with "$" where the name is taken as written. Disabled
// commands and plug-in commands are not checked.
std::vector<Diagnostic> CheckParameters(const SetupSource& source, DiagnosticList& problems);

}  // namespace qm::builder
