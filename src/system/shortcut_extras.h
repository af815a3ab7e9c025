// The shell-integration values a shortcut carries after a "|" in the parameters of
// "Create Shortcut" and "Advertised Shortcut" (the part before the "|" keeps its
// meaning for the shortcut itself):
//
//   1 target        | prevent pinning            -> prevent-pinning list
//   3 folder        | no pin on install          -> pin-option queue
//   6 working folder| run as administrator       -> run-as list
//   7 icon file     | exclude from new installs  -> exclude list (Windows 7 and later)
//   8 icon index    | application identifier     -> identifier list (Windows 7 and later)
//   9 show command  | pin flags ("7", "8", "X")  -> pin list
//
// The lists are process-wide: the shortcut commands record into them from whatever
// thread creates the shortcut, the shell update reads them (pinning.h) and the
// closing step of Apply Changes saves the pin list into the installer cache.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "script/variables.h"

namespace qm {

// A parameter split at its first "|": the part before, and the extra value after
// (empty when there is no "|").
std::pair<std::string, std::string> SplitShortcutParameter(const std::string& parameter);

struct ShortcutExtras {
  bool preventPinning = false;
  bool noPinOnInstall = false;
  bool runAsAdministrator = false;
  bool excludeFromNewInstall = false;
  std::string applicationId;
  std::string pinFlags;
};

// The extras of the nine parameters as written (parameter k at index k - 1). The
// exclude flag and the application identifier count on Windows 7 and later only.
ShortcutExtras ReadShortcutExtras(const std::vector<std::string>& parameters, bool windows7OrLater);

// What the shell update works from.
struct ShellIntegrationState {
  std::vector<std::string> preventPinning;  // shortcut files
  std::vector<std::string> runAs;
  std::vector<std::string> exclude;
  std::vector<std::pair<std::string, std::string>> identifiers;  // shortcut file, identifier
  std::vector<std::string> pins;  // shortcut file + "|" + pin flags + "|" + target
};

class ShellIntegrationLists {
 public:
  // Records one shortcut; shortcutFile and target are final paths.
  void Record(const std::string& shortcutFile, const std::string& target, const ShortcutExtras& extras);
  ShellIntegrationState Snapshot() const;
  // The pin list as the installer cache keeps it (one entry a line).
  std::vector<std::string> PinList() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  ShellIntegrationState state_;
};

// The lists of this process.
ShellIntegrationLists& ShellIntegration();

// What a shortcut command does with its parameters' extras: the shortcut file is
// folder + "\" + name + ".lnk" and the target parameter 1's part before the "|",
// both expanded and path-normalised; name is parameter 2 as the command read it
// (translated when a translation is active). The no-pin-on-install flag goes to
// queuePinOption (folder and name as for the pin-option queue); the rest into lists.
void RecordShortcutExtras(const TVariableManager& vars, const std::vector<std::string>& parameters,
                          const std::string& name, bool windows7OrLater, ShellIntegrationLists& lists,
                          const std::function<void(const std::string& folder, const std::string& name)>& queuePinOption);

// The data-flag bit of a shortcut that runs its target as administrator.
inline constexpr uint32_t kLinkRunAsUser = 0x2000;

// Sets flag in the link-flags field of a saved shortcut file's header; false when
// the data is no shortcut file. Used where the shell's own interface accepts the
// flag without storing it.
bool SetLinkFileFlag(std::string& linkFile, uint32_t flag);
// The link-flags field of a saved shortcut file; nothing when it is no shortcut.
std::optional<uint32_t> LinkFileFlags(const std::string& linkFile);

}  // namespace qm
