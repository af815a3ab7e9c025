// The script commands "MessageBox" and "MessageBalloon": their texts are
// translated and expanded, nothing is shown in silent mode, and a message
// box's answer goes to the result variable as a word ("YES", "CANCEL", ...).
// The window system shows them through the message port.
#pragma once

#include <string>

#include "script/command_table.h"
#include "ui/messages/message_box_style.h"

namespace qm::ui {

class MessagePort {
 public:
  virtual ~MessagePort() = default;
  // A message box owned by the dialog window (by none when that fails), with
  // the taskbar button paused, or red for an error box, while it is open.
  // Returns the answer, 0 when no box could be shown.
  virtual int ShowMessageBox(const std::string& caption, const std::string& text, unsigned style) = 0;
  // A balloon at the wizard's notification icon; the call does not wait.
  virtual void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) = 0;
};

// The port of this process; none until the window system sets it.
void SetMessagePort(MessagePort* port);
MessagePort* CurrentMessagePort();

void RegisterMessageCommands(CommandTable& table);

}  // namespace qm::ui

namespace qm {
using ui::RegisterMessageCommands;
}  // namespace qm
