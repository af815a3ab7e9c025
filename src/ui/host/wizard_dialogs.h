// The wizard's dialog system over Win32: the registry of dialog hosts
// preloaded at start-up under their command indexes, showing and hiding them
// (modal pages wait in a message loop of their own), placement memory, the
// hidden main window, and the platform services the page logic uses (message
// boxes, folder browsing, links). Start-up creates it; the dialog commands and
// the interpreter's hooks reach it through the functions below.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bootstrap/dialog_system.h"
#include "script/session.h"
#include "ui/components/component_source.h"

namespace qm::ui {

class TWorkerThread;

// Translations of dialog texts; the default knows none.
class ControlTranslator {
 public:
  virtual ~ControlTranslator() = default;
  virtual bool LanguageLoaded() { return false; }
  virtual std::optional<std::string> Translate(const std::string& dialog, const std::string& control) {
    (void)dialog, (void)control;
    return std::nullopt;
  }
};

// The dialog system of this process, registered as the dialog commands' port
// for its lifetime.
std::unique_ptr<DialogSystem> CreateWizardDialogs(Session& session);

// Plug-in points for the component store (the process's store by default) and
// the translations (none by default).
void SetWizardComponents(ComponentSource* components);
void SetWizardTranslator(ControlTranslator* translator);

// The interpreter's progress hooks: whether a dialog window is on screen, and
// the mirror of PROGRESSTEXT and PROGRESS (0-100): published as progress and
// shown on the current page at once, without waiting for a message.
bool WizardProgressShown();
void WizardRefreshProgress(const std::string& text, int percent);
// While a worker runs, every page's one-second timer shows the published
// progress of the current page.
void SetProgressDisplay(bool on);
bool ProgressDisplay();
// Installer progress mode: the installer run drives the progress page the
// script put on screen before it applies its changes. Without a current page
// (a silent run has one too: "Display Dialog" names its page) the run fails
// with a ScriptError saying "A progress dialog must be displayed before
// changes are applied". In silent mode the installer starts at once and the
// call returns when it has finished; nothing is shown. Otherwise the current
// page's one-second timer starts the installer, at most a second after the
// mode is entered, shows its published progress on each tick and ends the
// page with "the installer finished" once KUVO_thFinished is "TRUE"; the call
// runs the window messages one at a time until then (or until the installer
// finished without saying so, or the program is asked to quit).
void RunInstallerProgress(const std::shared_ptr<TWorkerThread>& installer);
// The page's next tick stops its timer; the dialog window owns the messages
// again.
void LeaveInstallerProgressMode();
// The window that owns the installer's message boxes.
std::uintptr_t InstallerMessageOwner();

// Gives the page on screen a key message first (tab stops, default and cancel
// buttons, radio groups, mnemonics); true when it took the message.
bool HandleDialogKeys(MSG& message);

// "System Tray": the wizard hidden in the notification area (with the tray
// icon and the taskbar overlay when showIcon), the icon and overlay alone, the
// wizard brought back, and the icon and overlay removed (the wizard back too).
// Nothing happens before the dialogs exist.
void WizardHideToTray(bool showIcon);
void WizardShowTrayIcon();
void WizardRestoreFromTray();
void WizardRemoveTrayIcon();

// The interpreter's final clean-up: every host, the design texts and the
// hidden main window go.
void ReleaseWizardDialogs();

}  // namespace qm::ui
