/*
 * Windows-build adapter that supplies the real OS version and the main window's pin-option queue
 * to the portable RecordShortcutExtras.
 */
#include "system/shortcut_extras_win32.h"

#include "system/shortcut_extras.h"
#include "system/system_info.h"
#include "system/system_probe_win32.h"
#include "ui/mainwindow/main_window.h"

namespace qm {

void RecordShortcutExtras(const TVariableManager& vars, const std::vector<std::string>& parameters,
                          const std::string& name) {
  OsVersion version = Win32Probe().Version();
  // Windows 7 reports itself as version 6.1, so 6.0 (Vista) counts as earlier and 10.0 counts as
  // later.
  bool windows7 = version.major > 6 || (version.major == 6 && version.minor >= 1);
  RecordShortcutExtras(vars, parameters, name, windows7, ShellIntegration(),
                       [](const std::string& folder, const std::string& shortcut) {
                         ui::QueuePinOption(folder, shortcut);
                       });
}

}  // namespace qm
