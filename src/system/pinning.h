// Taskbar and Start pinning and the shell update that stamps shortcut properties.
//
// The shell update runs on the GUI thread: in pin mode ("PIN") after a successful
// Windows Installer call and when the native spooler passes "PIN" on (and from the
// closing step of a native install); in unpin mode ("UNPIN") before the installer
// call and when the native spooler passes "UNPIN" on. It stamps the shortcuts of the
// lists (shortcut_extras.h), then pins this run's pin list or unpins the previous
// run's. Pinning asks the shell for the shortcut's verbs and invokes the one whose
// name is the pin (or unpin) verb; where the shell offers none, the target file is
// pinned instead and the pinned item renamed after the shortcut.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/shortcut_extras.h"

namespace qm {

struct WindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  bool AtLeast(uint32_t ma, uint32_t mi) const { return major > ma || (major == ma && minor >= mi); }
  bool LaterThan(uint32_t ma, uint32_t mi) const { return major > ma || (major == ma && minor > mi); }
};

enum class ShellUpdateMode { Pin, Unpin };

struct PinEntry {
  std::string shortcut;
  std::string flags;
  std::string target;
};
// "shortcut|flags|target"; nothing when the line has fewer parts.
std::optional<PinEntry> ParsePinEntry(const std::string& line);

struct PinTargets {
  bool taskbar = false;      // "7", after Windows 6.0
  bool startMenu = false;    // "X", after Windows 5.0
  bool startScreen = false;  // "8", Windows 6.2 and later
  bool operator==(const PinTargets&) const = default;
};
PinTargets WantedPinTargets(const std::string& flags, WindowsVersion version);

// The shell's names of the four verbs, in every installed language.
struct PinVerbNames {
  std::vector<std::string> pinToTaskbar, unpinFromTaskbar, pinToStartMenu, unpinFromStartMenu;
};
// A verb name matches when it equals one of the names, letter case ignored; when
// none does, the comparison is repeated with every "&" removed from both sides.
bool VerbMatches(const std::string& verb, const std::vector<std::string>& names);

// The verbs the shell offers for one item.
class ShellVerbs {
 public:
  virtual ~ShellVerbs() = default;
  virtual size_t Count() = 0;
  virtual std::string Name(size_t index) = 0;
  virtual bool Invoke(size_t index) = 0;
};

// Start-pin option values of a shortcut.
inline constexpr uint32_t kStartPinNoPinOnInstall = 1;
inline constexpr uint32_t kStartPinUserPinned = 2;
inline constexpr uint32_t kStartPinDefault = 0;

// Which user-pinned folder a pinned item lives in.
enum class PinnedFolder { Taskbar, StartMenu };

// What the shell update and pinning need of the shell; each stamp opens the
// shortcut, writes, commits and saves it, and answers whether that worked.
class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;
  virtual WindowsVersion Version() = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool SetStartPinOption(const std::string& shortcut, uint32_t option) = 0;
  virtual bool SetPreventPinning(const std::string& shortcut) = 0;
  virtual bool SetRunAsAdministrator(const std::string& shortcut) = 0;
  virtual bool SetExcludeFromShowInNewInstall(const std::string& shortcut) = 0;
  virtual bool SetAppUserModelId(const std::string& shortcut, const std::string& id) = 0;
  // The verbs of a file's shell item; null when the shell cannot give the item.
  virtual std::unique_ptr<ShellVerbs> Verbs(const std::string& path) = 0;
  virtual const PinVerbNames& VerbNames() = 0;
  // Publishes a verb as progress (name, position, count) and lets window messages run.
  virtual void ReportVerb(const std::string& name, size_t position, size_t count) = 0;
  // Renames a pinned item of a user-pinned folder (file names only); false when it
  // is not there or the new name is taken.
  virtual bool RenamePinnedItem(PinnedFolder folder, const std::string& from, const std::string& to) = 0;
};

// Pins or unpins one entry.
void PinEntryRun(const PinEntry& entry, ShellUpdateMode mode, ShellPlatform& shell);

// The shell update: the pin-option queue's shortcuts (Windows 8 and later), the
// lists' stamps, then the pin list (pin mode) or the previous pin list (unpin mode).
void ShellUpdate(ShellUpdateMode mode, const ShellIntegrationState& lists,
                 const std::vector<std::string>& pinOptionQueue, const std::vector<std::string>& previousPins,
                 ShellPlatform& shell);

}  // namespace qm
