// What "Create Shortcut" and "Advertised Shortcut" call in the Windows build to
// record the shell-integration values after "|" in their parameters: the lists of
// this process (shortcut_extras.h) and the main window's pin-option queue.
#pragma once

#include <string>
#include <vector>

#include "script/variables.h"

namespace qm {

// parameters: the command's nine parameters as written; name: parameter 2 as the
// command read it (translated when a translation is active).
void RecordShortcutExtras(const TVariableManager& vars, const std::vector<std::string>& parameters,
                          const std::string& name);

}  // namespace qm
