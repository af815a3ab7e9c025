// The message loop of a small modal form of the engine's own (the fixed forms,
// the language dialog): the form's keys go through the dialog manager, other
// messages are dispatched, until the form's window procedure sets its result.
#pragma once

#include <windows.h>

namespace qm::win32 {

// Runs messages while result is 0. When the program is asked to quit, result
// becomes cancelResult and the request is posted again for the loops outside.
void RunModalLoop(HWND form, int& result, int cancelResult);

}  // namespace qm::win32
