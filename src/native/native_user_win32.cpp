/*
 * Answers the native engine's prompts with Win32 boxes: choice-box answers are mapped to Choice,
 * and the folder browser and cancel box are owned by the current dialog's window when that window
 * still exists.
 */
#include "native/native_user_win32.h"

#include <windows.h>

#include "ui/mainwindow/main_window.h"
#include "ui/retry/choice_box.h"
#include "ui/wizard/dialog_port.h"
#include "win32/folder_browser.h"

namespace qm::native {

namespace {

constexpr const char* kSetupCancelled = "Setup cancelled";

// Cancel, and any value outside the four named answers, becomes Choice::Cancel.
Choice From(ui::ChoiceBoxAnswer answer) {
  switch (answer) {
    case ui::ChoiceBoxAnswer::Yes: return Choice::Yes;
    case ui::ChoiceBoxAnswer::No: return Choice::No;
    case ui::ChoiceBoxAnswer::NoToAll: return Choice::NoToAll;
    case ui::ChoiceBoxAnswer::YesToAll: return Choice::YesToAll;
    case ui::ChoiceBoxAnswer::Cancel: break;
  }
  return Choice::Cancel;
}

// Null when no dialog port is current or its window is already destroyed, so the box then has no
// owner.
HWND DialogWindow() {
  ui::DialogPort* port = ui::CurrentDialogPort();
  HWND window = port ? reinterpret_cast<HWND>(port->DialogWindow()) : nullptr;
  return window && ::IsWindow(window) ? window : nullptr;
}

}  // namespace

Choice Win32NativeUser::AskError(const std::string& text) {
  return From(ui::AskChoice("Error", text, ui::ChoiceBoxIcon::Error));
}

Choice Win32NativeUser::AskOverwrite(const std::string& text) {
  return From(ui::AskChoice("Overwrite", text, ui::ChoiceBoxIcon::Question));
}

std::optional<std::string> Win32NativeUser::BrowseForFolder(const std::string& text) {
  std::optional<std::string> chosen;
  // The browser runs through CallOnGuiThread; chosen stays empty unless the lambda assigns it.
  ui::CallOnGuiThread([&] {
    ui::PausedTaskbar paused;
    chosen = win32::BrowseForFolder(DialogWindow(), text);
  });
  return chosen;
}

void Win32NativeUser::ShowCancelled() {
  // The caption is built once, before either path shows the box.
  std::string caption = MessageCaption(session_);
  auto show = [&] {
    ui::PausedTaskbar paused(true);
    ::MessageBoxA(DialogWindow(), kSetupCancelled, caption.c_str(), MB_OK | MB_ICONERROR);
  };
  // Without a main window there is no GUI thread to carry the box over.
  if (!ui::CallOnGuiThread(show)) show();
}

}  // namespace qm::native
