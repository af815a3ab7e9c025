// The Windows side of the installer's messages: the boxes are shown on the
// installer's own thread (the GUI thread is busy waiting for it), owned by the
// installer's message owner window, with the taskbar state switched on the GUI
// thread around them; and the function Windows Installer calls as its
// external user interface handler.
#pragma once

#include <string>

#include "ui/messages/installer_messages.h"

namespace qm::ui {

// Shows one box with the caption the installer run was given; the answer.
int ShowInstallerBox(const InstallerBox& box, const std::string& caption);

// The external user interface handler; context is the run's
// InstallerMessageHandler. Never lets an exception out to the installer.
int __stdcall InstallerUiHandler(void* context, unsigned int messageType, const char* message);

}  // namespace qm::ui
