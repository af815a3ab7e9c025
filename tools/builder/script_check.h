// The engine's own check of a script, run at build time. The setup runs its
// compilation pass before the first command and ends with exit code 314 when the
// script is malformed (an "If" without "End", a missing label, an expression it
// cannot read, a parameter a command cannot do without); the builder runs the
// same pass, on the script exactly as the setup will load it, so that such a
// setup is never shipped.
#pragma once

#include "builder/diagnostics.h"
#include "builder/setup_source.h"
#include "script/variables.h"

namespace qm::builder {

// Adds each error the pass finds to problems, at the source line of the command it
// concerns (a block left open: at its opener; a surplus closer: at that closer).
//
// The pass stops at its first error. To report more than one in a run, the check
// then neutralises the offending command in a scratch copy of the script and runs
// the pass again: a condition or loop whose parameters are wrong gets harmless
// ones, any other command is set aside as a comment. Once a block command has
// been set aside, later block errors are likely its consequences and are not
// reported. The check stops when problems is full.
//
// sourceComplete is false when the parser reported mistakes and may have lost
// commands: the balance of blocks is not judged then.
//
// Returns whether the pass accepts the script; symbols then holds the variables the
// pass counts as set (the engine's predefined names and the results of commands).
bool CheckScript(const SetupSource& source, bool sourceComplete, DiagnosticList& problems,
                 qm::TVariableManager& symbols);

}  // namespace qm::builder
