/*
 * Pins and unpins shortcuts through the ShellPlatform interface, and runs the shell update that
 * first stamps shortcut properties. ShellUpdate parses each pin line and hands it to PinEntryRun.
 * PinEntryRun chooses targets from the flags, then walks and invokes the matching shell verbs on
 * the shortcut and, for targets still wanted, on the target file. Wanted flags are cleared as
 * verbs are invoked, so the second walk tries only what the first left.
 */
#include "system/pinning.h"

#include "script/text.h"

namespace qm {

namespace {

std::string WithoutAmpersands(const std::string& text) { return ReplaceAll(text, "&", ""); }

struct Wanted {
  bool taskbar;
  bool startMenu;
  bool Any() const { return taskbar || startMenu; }
};

// Walks a file's verbs in order and invokes each wanted target's verb once. False
// when the shell offers no verbs for the file.
bool WalkVerbs(const std::string& path, Wanted& wanted, bool pin, ShellPlatform& shell) {
  std::unique_ptr<ShellVerbs> verbs = shell.Verbs(path);
  size_t count = verbs ? verbs->Count() : 0;
  if (count == 0) return false;
  const PinVerbNames& names = shell.VerbNames();
  const std::vector<std::string>& taskbarNames = pin ? names.pinToTaskbar : names.unpinFromTaskbar;
  const std::vector<std::string>& startMenuNames = pin ? names.pinToStartMenu : names.unpinFromStartMenu;
  // The loop ends once both targets are served; because of the else-if, one verb serves at most
  // one target.
  for (size_t i = 0; i < count && wanted.Any(); ++i) {
    std::string name = verbs->Name(i);
    shell.ReportVerb(name, i, count);
    if (wanted.taskbar && VerbMatches(name, taskbarNames)) {
      verbs->Invoke(i);
      wanted.taskbar = false;
    } else if (wanted.startMenu && VerbMatches(name, startMenuNames)) {
      verbs->Invoke(i);
      wanted.startMenu = false;
    }
  }
  // True even when no verb matched; callers read the outcome from the wanted flags.
  return true;
}

}  // namespace

std::optional<PinEntry> ParsePinEntry(const std::string& line) {
  size_t first = line.find('|');
  if (first == std::string::npos) return std::nullopt;
  size_t second = line.find('|', first + 1);
  if (second == std::string::npos) return std::nullopt;
  // Only the first two bars split the line, so the target keeps any later bar. "a.lnk|7X|b.exe"
  // gives shortcut a.lnk, flags 7X and target b.exe.
  return PinEntry{line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
}

PinTargets WantedPinTargets(const std::string& flags, WindowsVersion version) {
  PinTargets targets;
  // LaterThan(6, 0) means the taskbar needs 6.1 or later, and the Start menu 5.1 or later; flags
  // "7" on 6.0 want nothing.
  targets.taskbar = flags.find('7') != std::string::npos && version.LaterThan(6, 0);
  targets.startMenu = flags.find('X') != std::string::npos && version.LaterThan(5, 0);
  targets.startScreen = flags.find('8') != std::string::npos && version.AtLeast(6, 2);
  return targets;
}

bool VerbMatches(const std::string& verb, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (!name.empty() && EqualsNoCase(verb, name)) return true;
  std::string bare = WithoutAmpersands(verb);
  for (const std::string& name : names) {
    std::string bareName = WithoutAmpersands(name);
    if (!bareName.empty() && EqualsNoCase(bare, bareName)) return true;
  }
  return false;
}

void PinEntryRun(const PinEntry& entry, ShellUpdateMode mode, ShellPlatform& shell) {
  bool shortcutThere = shell.FileExists(entry.shortcut);
  bool targetThere = shell.FileExists(entry.target);
  if (!shortcutThere && !targetThere) return;
  bool pin = mode == ShellUpdateMode::Pin;
  PinTargets targets = WantedPinTargets(entry.flags, shell.Version());
  // The Start-screen option is written even when no verb target is wanted; unpinning restores the
  // default option.
  if (targets.startScreen) shell.SetStartPinOption(entry.shortcut, pin ? kStartPinUserPinned : kStartPinDefault);
  Wanted wanted{targets.taskbar, targets.startMenu};
  if (!wanted.Any()) return;
  WalkVerbs(entry.shortcut, wanted, pin, shell);
  if (!wanted.Any() || !targetThere) return;
  // The shell would not pin the shortcut: the target is pinned instead, and its
  // pinned items carry the shortcut's name.
  Wanted before = wanted;
  WalkVerbs(entry.target, wanted, pin, shell);
  if (!pin) return;
  std::string pinnedName = ExtractFileBaseName(entry.target) + ".lnk";
  std::string shortcutName = ExtractFileName(entry.shortcut);
  if (before.taskbar && !wanted.taskbar) shell.RenamePinnedItem(PinnedFolder::Taskbar, pinnedName, shortcutName);
  if (before.startMenu && !wanted.startMenu)
    shell.RenamePinnedItem(PinnedFolder::StartMenu, pinnedName, shortcutName);
}

void ShellUpdate(ShellUpdateMode mode, const ShellIntegrationState& lists,
                 const std::vector<std::string>& pinOptionQueue, const std::vector<std::string>& previousPins,
                 ShellPlatform& shell) {
  WindowsVersion version = shell.Version();
  auto stamp = [&](const std::vector<std::string>& files, auto write) {
    // Missing files are skipped, and each stamp's result is ignored.
    for (const std::string& file : files)
      if (shell.FileExists(file)) write(file);
  };
  if (version.AtLeast(6, 2))
    stamp(pinOptionQueue, [&](const std::string& f) { shell.SetStartPinOption(f, kStartPinNoPinOnInstall); });
  if (version.AtLeast(6, 1)) stamp(lists.preventPinning, [&](const std::string& f) { shell.SetPreventPinning(f); });
  stamp(lists.runAs, [&](const std::string& f) { shell.SetRunAsAdministrator(f); });
  // The exclude stamp is written only on exactly 6.1, unlike the other 6.1 stamps.
  if (version.major == 6 && version.minor == 1)
    stamp(lists.exclude, [&](const std::string& f) { shell.SetExcludeFromShowInNewInstall(f); });
  if (version.AtLeast(6, 1)) {
    for (const auto& [file, id] : lists.identifiers)
      if (shell.FileExists(file)) shell.SetAppUserModelId(file, id);
  }
  // Unpin mode works from the previous run's pins; lines that do not parse or have no flags are
  // skipped.
  const std::vector<std::string>& entries = mode == ShellUpdateMode::Pin ? lists.pins : previousPins;
  for (const std::string& line : entries) {
    std::optional<PinEntry> entry = ParsePinEntry(line);
    if (entry && !entry->flags.empty()) PinEntryRun(*entry, mode, shell);
  }
}

}  // namespace qm
