// Pin decisions, verb matching, pinning one entry and the shell update, over a
// shell of plain data that records what was stamped, invoked and renamed.
#include "system/pinning.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qm {
namespace {

// Each invoke is logged as "invoke <name> on <path>" into the shell's shared log and always
// succeeds.
class FakeVerbs : public ShellVerbs {
 public:
  FakeVerbs(std::vector<std::string> names, std::string path, std::vector<std::string>& log)
      : names_(std::move(names)), path_(std::move(path)), log_(log) {}
  size_t Count() override { return names_.size(); }
  std::string Name(size_t index) override { return names_.at(index); }
  bool Invoke(size_t index) override {
    log_.push_back("invoke " + names_.at(index) + " on " + path_);
    return true;
  }

 private:
  std::vector<std::string> names_;
  std::string path_;
  // Refers to FakeShell::log, so the shell must outlive every FakeVerbs it returns.
  std::vector<std::string>& log_;
};

// Each stamp and rename is logged through Note and succeeds. The version defaults to 6.1.
class FakeShell : public ShellPlatform {
 public:
  WindowsVersion Version() override { return version; }
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  bool SetStartPinOption(const std::string& s, uint32_t option) override {
    return Note("start-pin " + std::to_string(option) + " " + s);
  }
  bool SetPreventPinning(const std::string& s) override { return Note("prevent " + s); }
  bool SetRunAsAdministrator(const std::string& s) override { return Note("run-as " + s); }
  bool SetExcludeFromShowInNewInstall(const std::string& s) override { return Note("exclude " + s); }
  bool SetAppUserModelId(const std::string& s, const std::string& id) override { return Note("id " + id + " " + s); }
  // A path with no listed verbs gives nullptr, so the code under test sees no verbs for it.
  std::unique_ptr<ShellVerbs> Verbs(const std::string& path) override {
    auto it = verbs.find(path);
    if (it == verbs.end()) return nullptr;
    return std::make_unique<FakeVerbs>(it->second, path, log);
  }
  const PinVerbNames& VerbNames() override { return names; }
  // Records each verb the walk visits as "name position/count", which shows where the walk
  // stopped.
  void ReportVerb(const std::string& name, size_t position, size_t count) override {
    reported.push_back(name + " " + std::to_string(position) + "/" + std::to_string(count));
  }
  bool RenamePinnedItem(PinnedFolder folder, const std::string& from, const std::string& to) override {
    return Note(std::string(folder == PinnedFolder::Taskbar ? "rename taskbar " : "rename start ") + from + " -> " + to);
  }
  bool Note(const std::string& entry) {
    log.push_back(entry);
    return true;
  }

  WindowsVersion version{6, 1};
  std::set<std::string> files;
  std::map<std::string, std::vector<std::string>> verbs;
  // The taskbar pin verb has an English and a German spelling, which tests matching against
  // several names for one action.
  PinVerbNames names{{"Pin to Tas&kbar", "An die Taskleiste anheften"},
                     {"Unpin from Tas&kbar"},
                     {"Pin to Start Men&u"},
                     {"Unpin from Start Men&u"}};
  std::vector<std::string> log;
  std::vector<std::string> reported;
};

constexpr const char* kLink = "C:\\Start\\Demo.lnk";
constexpr const char* kTarget = "C:\\App\\demo.exe";

TEST(PinningTest, ParseEntry) {
  // An entry has the form shortcut|flags|target.
  std::optional<PinEntry> entry = ParsePinEntry("C:\\a.lnk|7X|C:\\a.exe");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->shortcut, "C:\\a.lnk");
  EXPECT_EQ(entry->flags, "7X");
  EXPECT_EQ(entry->target, "C:\\a.exe");
  // Empty flags are accepted. Fewer than three fields, or empty input, is refused.
  EXPECT_EQ(ParsePinEntry("a||")->flags, "");
  EXPECT_FALSE(ParsePinEntry("a|7"));
  EXPECT_FALSE(ParsePinEntry(""));
}

// From the cases: '7' needs 6.1 or later, 'X' needs 5.1 or later and '8' needs 6.2 or later.
// Lower-case 'x' does not count.
TEST(PinningTest, WantedTargets) {
  struct Case {
    const char* flags;
    WindowsVersion version;
    PinTargets wanted;
  } cases[] = {
      {"7X", {6, 1}, {true, true, false}},    // Windows 7
      {"7X", {5, 1}, {false, true, false}},   // XP: the Start menu only
      {"7X", {6, 0}, {false, true, false}},   // Vista has no taskbar pinning
      {"X", {5, 0}, {false, false, false}},   // 2000
      {"8", {6, 1}, {false, false, false}},
      {"78X", {6, 2}, {true, true, true}},     // Windows 8
      {"", {6, 2}, {false, false, false}},
      {"x", {6, 1}, {false, false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WantedPinTargets(c.flags, c.version), c.wanted) << c.flags << " " << c.version.major << "." << c.version.minor;
}

TEST(PinningTest, VerbMatching) {
  std::vector<std::string> names{"Pin to Tas&kbar", "An die Taskleiste anheften"};
  EXPECT_TRUE(VerbMatches("Pin to Tas&kbar", names));
  EXPECT_TRUE(VerbMatches("pin to tas&kbar", names));
  // Both case and '&' are ignored, on either side of the comparison.
  EXPECT_TRUE(VerbMatches("Pin to Taskbar", names)) << "without the accelerator";
  EXPECT_TRUE(VerbMatches("&Pin to Taskbar", names));
  EXPECT_TRUE(VerbMatches("An die &Taskleiste anheften", names));
  EXPECT_FALSE(VerbMatches("Pin to Start Menu", names));
  EXPECT_FALSE(VerbMatches("", names));
  // An empty entry in the names list must not match an empty verb name.
  EXPECT_FALSE(VerbMatches("", {""})) << "a missing name matches nothing";
}

TEST(PinningTest, PinThroughTheShortcutsVerbs) {
  FakeShell shell;
  shell.files = {kLink, kTarget};
  shell.verbs[kLink] = {"&Open", "Pin to Tas&kbar", "Pin to Start Men&u", "&Properties"};
  PinEntryRun({kLink, "7X", kTarget}, ShellUpdateMode::Pin, shell);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"invoke Pin to Tas&kbar on C:\\Start\\Demo.lnk",
                                                 "invoke Pin to Start Men&u on C:\\Start\\Demo.lnk"}));
  // Both pins are found by index 2, so "&Properties" is never reported.
  EXPECT_EQ(shell.reported, (std::vector<std::string>{"&Open 0/4", "Pin to Tas&kbar 1/4", "Pin to Start Men&u 2/4"}))
      << "the walk stops once both are done";
}

TEST(PinningTest, TargetPinnedWhenTheShortcutOffersNoPinVerb) {
  FakeShell shell;
  shell.files = {kLink, kTarget};
  shell.verbs[kLink] = {"&Open", "Pin to Start Men&u"};
  shell.verbs[kTarget] = {"&Open", "Pin to Tas&kbar"};
  // The shortcut lacks the taskbar verb, so the target's verb is used. The taskbar item then
  // carries the target's name with ".lnk" and is renamed to the shortcut's name.
  PinEntryRun({kLink, "7X", kTarget}, ShellUpdateMode::Pin, shell);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"invoke Pin to Start Men&u on C:\\Start\\Demo.lnk",
                                                 "invoke Pin to Tas&kbar on C:\\App\\demo.exe",
                                                 "rename taskbar demo.lnk -> Demo.lnk"}));
}

TEST(PinningTest, UnpinUsesTheUnpinVerbsAndRenamesNothing) {
  FakeShell shell;
  // With the shortcut gone, unpinning falls back to the target. The unpin verbs are chosen over
  // "Pin to Start Men&u".
  shell.files = {kTarget};  // the shortcut is gone already
  shell.verbs[kTarget] = {"Unpin from Tas&kbar", "Pin to Start Men&u", "Unpin from Start Men&u"};
  PinEntryRun({kLink, "7X", kTarget}, ShellUpdateMode::Unpin, shell);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"invoke Unpin from Tas&kbar on C:\\App\\demo.exe",
                                                 "invoke Unpin from Start Men&u on C:\\App\\demo.exe"}));
}

TEST(PinningTest, NothingWhenNeitherFileExistsOrNoVerbMatches) {
  FakeShell shell;
  shell.verbs[kLink] = {"Pin to Tas&kbar"};
  // Verbs are listed but neither file exists, so nothing is invoked.
  PinEntryRun({kLink, "7", kTarget}, ShellUpdateMode::Pin, shell);
  EXPECT_TRUE(shell.log.empty());
  shell.files = {kLink, kTarget};
  shell.verbs[kLink] = {"&Open"};
  shell.verbs[kTarget] = {"&Open"};
  PinEntryRun({kLink, "7", kTarget}, ShellUpdateMode::Pin, shell);
  // No verb matches, so nothing is invoked and nothing is renamed.
  EXPECT_TRUE(shell.log.empty()) << "no rename for a pin that did not happen";
}

TEST(PinningTest, StartScreenByThePinOption) {
  FakeShell shell;
  shell.version = {6, 2};
  shell.files = {kLink};
  // On 6.2, '8' works through the start-pin option (2 to pin, 0 to unpin) rather than through
  // verbs.
  PinEntryRun({kLink, "8", kTarget}, ShellUpdateMode::Pin, shell);
  PinEntryRun({kLink, "8", kTarget}, ShellUpdateMode::Unpin, shell);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"start-pin 2 C:\\Start\\Demo.lnk", "start-pin 0 C:\\Start\\Demo.lnk"}));
}

TEST(PinningTest, ShellUpdateStampsByWindowsVersion) {
  ShellIntegrationState lists;
  // "gone.lnk" is not among the shell's files, so it is skipped without a stamp.
  lists.preventPinning = {"p.lnk", "gone.lnk"};
  lists.runAs = {"r.lnk"};
  lists.exclude = {"e.lnk"};
  lists.identifiers = {{"i.lnk", "Demo.App"}};
  std::vector<std::string> queue = {"q.lnk"};
  struct Case {
    WindowsVersion version;
    std::vector<std::string> stamps;
  } cases[] = {
      {{5, 1}, {"run-as r.lnk"}},
      {{6, 1}, {"prevent p.lnk", "run-as r.lnk", "exclude e.lnk", "id Demo.App i.lnk"}},
      {{6, 2}, {"start-pin 1 q.lnk", "prevent p.lnk", "run-as r.lnk", "id Demo.App i.lnk"}},
  };
  for (const Case& c : cases) {
    FakeShell shell;
    shell.version = c.version;
    shell.files = {"p.lnk", "r.lnk", "e.lnk", "i.lnk", "q.lnk"};
    // The arguments are mode, state lists, start-pin queue, previous pin list and shell.
    ShellUpdate(ShellUpdateMode::Pin, lists, queue, {}, shell);
    EXPECT_EQ(shell.log, c.stamps) << c.version.major << "." << c.version.minor;
  }
}

TEST(PinningTest, ShellUpdatePinsThisRunsListOrUnpinsThePreviousOne) {
  ShellIntegrationState lists;
  // "quiet" has no flags and wants nothing. "broken" fails to parse and is skipped without
  // stopping the list.
  lists.pins = {"new.lnk|7|new.exe", "quiet.lnk||quiet.exe", "broken"};
  std::vector<std::string> previous = {"old.lnk|7|old.exe"};
  FakeShell shell;
  shell.files = {"new.lnk", "old.lnk", "quiet.lnk"};
  shell.verbs["new.lnk"] = {"Pin to Tas&kbar"};
  shell.verbs["quiet.lnk"] = {"Pin to Tas&kbar"};
  shell.verbs["old.lnk"] = {"Unpin from Tas&kbar"};
  ShellUpdate(ShellUpdateMode::Pin, lists, {}, previous, shell);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"invoke Pin to Tas&kbar on new.lnk"}));
  shell.log.clear();
  // Unpin mode walks the previous run's list and ignores this run's pins.
  ShellUpdate(ShellUpdateMode::Unpin, lists, {}, previous, shell);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"invoke Unpin from Tas&kbar on old.lnk"}));
}

}  // namespace
}  // namespace qm
