#include "ui/messages/installer_message_boxes.h"

#include <windows.h>

#include "ui/host/wizard_dialogs.h"
#include "ui/mainwindow/main_window.h"

namespace qm::ui {

int ShowInstallerBox(const InstallerBox& box, const std::string& caption) {
  HWND owner = reinterpret_cast<HWND>(InstallerMessageOwner());
  if (owner && !::IsWindow(owner)) owner = nullptr;
  bool switched = box.taskbar != BoxTaskbar::Unchanged;
  if (switched) SetTaskbarPaused(true, box.taskbar == BoxTaskbar::Error);
  int answer = box.neutralLanguage
                   ? ::MessageBoxExA(owner, box.text.c_str(), caption.c_str(), box.flags, 0)
                   : ::MessageBoxA(owner, box.text.c_str(), caption.c_str(), box.flags);
  if (switched) SetTaskbarPaused(false, false);
  return answer;
}

int __stdcall InstallerUiHandler(void* context, unsigned int messageType, const char* message) {
  try {
    return static_cast<InstallerMessageHandler*>(context)->Handle(messageType, message ? message : "");
  } catch (...) {
    return 0;
  }
}

}  // namespace qm::ui
