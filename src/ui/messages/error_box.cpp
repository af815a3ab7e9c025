/*
 * Shows an error box through the current message port when one exists; otherwise it shows an
 * unowned system box, with a PausedTaskbar held until the box closes.
 */
#include "ui/messages/error_box.h"

#include <windows.h>

#include "ui/mainwindow/main_window.h"
#include "ui/messages/message_commands.h"

namespace qm::ui {

void ShowErrorBox(const std::string& caption, const std::string& text) {
  if (MessagePort* port = CurrentMessagePort()) {
    port->ShowMessageBox(caption, text, MB_OK | MB_ICONERROR);
    return;
  }
  PausedTaskbar error(true);
  ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace qm::ui
