// The main program: prepares the run, hands the appended script to the interpreter
// and cleans up. Returns the process exit code.
#pragma once

namespace qm {

int RunSetup();

}  // namespace qm
