/*
 * Shows installer boxes owned by the installer's owner window, and turns the installer's C-style
 * callback into a call on its handler object.
 */
#include "ui/messages/installer_message_boxes.h"

#include <windows.h>

#include <optional>

#include "ui/host/wizard_dialogs.h"
#include "ui/mainwindow/main_window.h"

namespace qm::ui {

int ShowInstallerBox(const InstallerBox& box, const std::string& caption) {
  HWND owner = reinterpret_cast<HWND>(InstallerMessageOwner());
  // An owner that has since been destroyed is dropped, so the box shows without one.
  if (owner && !::IsWindow(owner)) owner = nullptr;
  std::optional<PausedTaskbar> paused;
  // The paused or error state lasts until the optional is destroyed on return, which happens after
  // the box has closed.
  if (box.taskbar != BoxTaskbar::Unchanged) paused.emplace(box.taskbar == BoxTaskbar::Error);
  return box.neutralLanguage ? ::MessageBoxExA(owner, box.text.c_str(), caption.c_str(), box.flags, 0)
                             : ::MessageBoxA(owner, box.text.c_str(), caption.c_str(), box.flags);
}

int __stdcall InstallerUiHandler(void* context, unsigned int messageType, const char* message) {
  try {
    return static_cast<InstallerMessageHandler*>(context)->Handle(messageType, message ? message : "");
  } catch (...) {
    return 0;
  }
}

}  // namespace qm::ui
