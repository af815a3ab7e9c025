// Branches that hold nothing but commands disabled with "~". Disabling the one
// command of an "If" leaves a block that tests its condition and does nothing, a
// common leftover of trying something out; the builder warns about it.
#pragma once

#include <vector>

#include "builder/diagnostics.h"
#include "builder/setup_source.h"

namespace qm::builder {

// A warning at the first disabled command of each branch (of an If, Else If or
// Else; of a loop; of a wizard loop) in which no enabled command does anything:
// comments do not count, a nested block does. Meant for scripts whose blocks the
// engine's check accepts.
std::vector<Diagnostic> DisabledBranchWarnings(const SetupSource& source);

}  // namespace qm::builder
