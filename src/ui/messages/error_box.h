// A message box for an error the engine reports itself (a cancelled setup, a
// failed provisioning of media): the error icon, the taskbar button red while
// it is open, owned by the dialog window when there is one.
#pragma once

#include <string>

namespace qm::ui {

void ShowErrorBox(const std::string& caption, const std::string& text);

}  // namespace qm::ui
