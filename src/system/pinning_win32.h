// The shell update of the Windows build, for the callers that run it: the Windows
// Installer thread before and after its installer call, the native engine's spooler
// when it passes "PIN" or "UNPIN" on, and the closing step of a native install.
// It always runs on the GUI thread; a call from another thread is carried over
// and waited for.
#pragma once

#include <string>
#include <vector>

#include "system/pinning.h"

namespace qm {

// The shell of this computer: shortcut properties through the shell link object,
// verbs through the shell's automation object, pinned items in the user's
// "User Pinned" folders.
class Win32ShellPlatform : public ShellPlatform {
 public:
  WindowsVersion Version() override;
  bool FileExists(const std::string& path) override;
  bool SetStartPinOption(const std::string& shortcut, uint32_t option) override;
  bool SetPreventPinning(const std::string& shortcut) override;
  bool SetRunAsAdministrator(const std::string& shortcut) override;
  bool SetExcludeFromShowInNewInstall(const std::string& shortcut) override;
  bool SetAppUserModelId(const std::string& shortcut, const std::string& id) override;
  std::unique_ptr<ShellVerbs> Verbs(const std::string& path) override;
  const PinVerbNames& VerbNames() override;
  void ReportVerb(const std::string& name, size_t position, size_t count) override;
  bool RenamePinnedItem(PinnedFolder folder, const std::string& from, const std::string& to) override;

 private:
  bool namesLoaded_ = false;
  PinVerbNames names_;
};

// The verb names of the shell's resource libraries: on Windows 6.0 and later the
// "shell32.dll.mui" of every language folder below the system folder, before
// that the system folder's "shell32.dll".
PinVerbNames LoadPinVerbNames(const std::string& systemFolder, WindowsVersion version);

// Runs the shell update in pin or unpin mode with this process's lists and
// pin-option queue; previousPins is the last run's pin list.
void RunShellUpdate(ShellUpdateMode mode, const std::vector<std::string>& previousPins);

}  // namespace qm
