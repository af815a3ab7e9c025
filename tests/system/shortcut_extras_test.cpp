// The shell-integration values after "|" in the shortcut commands' parameters:
// reading them, recording them into the lists, and the run-as flag of a saved
// shortcut file.
#include "system/shortcut_extras.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The nine parameters of "Create Shortcut", with the extras given.
std::vector<std::string> Parameters(const std::string& target, const std::string& folder, const std::string& working,
                                    const std::string& icon, const std::string& index, const std::string& show) {
  // The name, description and arguments are fixed, so only the fields that carry extras vary
  // between cases.
  return {target, "Demo", folder, "A demo", "-x", working, icon, index, show};
}

TEST(ShortcutExtrasTest, Split) {
  EXPECT_EQ(SplitShortcutParameter("C:\\a.exe|TRUE"), (std::pair<std::string, std::string>{"C:\\a.exe", "TRUE"}));
  EXPECT_EQ(SplitShortcutParameter("plain"), (std::pair<std::string, std::string>{"plain", ""}));
  // Only the first bar splits; later bars stay in the extra.
  EXPECT_EQ(SplitShortcutParameter("a|b|c"), (std::pair<std::string, std::string>{"a", "b|c"}));
  EXPECT_EQ(SplitShortcutParameter("|"), (std::pair<std::string, std::string>{"", ""}));
}

TEST(ShortcutExtrasTest, Read) {
  struct Case {
    std::vector<std::string> parameters;
    bool windows7;
    ShortcutExtras expected;
  } cases[] = {
      {Parameters("a.exe", "F", "W", "I", "0", "0"), true, {}},
      {Parameters("a.exe|TRUE", "F|-1", "W|true", "I|TRUE", "0|Vendor.App", "0|7X"), true,
       {true, true, true, true, "Vendor.App", "7X"}},
      // Before Windows 7 the exclude flag and the identifier are not recorded.
      {Parameters("a.exe|TRUE", "F|FALSE", "W|no", "I|TRUE", "0|Vendor.App", "0|8"), false,
       {true, false, false, false, "", "8"}},
      {{"a.exe|TRUE"}, true, {true, false, false, false, "", ""}},  // missing parameters
  };
  for (const Case& c : cases) {
    ShortcutExtras e = ReadShortcutExtras(c.parameters, c.windows7);
    EXPECT_EQ(e.preventPinning, c.expected.preventPinning);
    EXPECT_EQ(e.noPinOnInstall, c.expected.noPinOnInstall);
    EXPECT_EQ(e.runAsAdministrator, c.expected.runAsAdministrator);
    EXPECT_EQ(e.excludeFromNewInstall, c.expected.excludeFromNewInstall);
    EXPECT_EQ(e.applicationId, c.expected.applicationId);
    EXPECT_EQ(e.pinFlags, c.expected.pinFlags);
  }
}

TEST(ShortcutExtrasTest, RecordIntoTheLists) {
  TVariableManager vars;
  // MENU holds a doubled backslash, which collapses in the recorded link path
  // C:\Start\Demo\Demo.lnk.
  vars.SetVariable("MENU", "C:\\Start\\\\Demo", "test");
  vars.SetVariable("APP", "C:\\Program Files\\Demo", "test");
  ShellIntegrationLists lists;
  std::vector<std::pair<std::string, std::string>> queued;
  auto queue = [&](const std::string& folder, const std::string& name) { queued.emplace_back(folder, name); };
  // Each extra is set here, so this one shortcut lands in every list.
  RecordShortcutExtras(vars, Parameters("$APP$\\demo.exe|TRUE", "$MENU$|TRUE", "$APP$|TRUE", "i|TRUE", "0|Demo.App", "0|7X"),
                       "Demo", true, lists, queue);
  // A shortcut without extras is recorded in no list and is not queued.
  RecordShortcutExtras(vars, Parameters("$APP$\\plain.exe", "$MENU$", "", "", "", ""), "Plain", true, lists, queue);
  ShellIntegrationState state = lists.Snapshot();
  std::string link = "C:\\Start\\Demo\\Demo.lnk";
  EXPECT_EQ(state.preventPinning, (std::vector<std::string>{link}));
  EXPECT_EQ(state.runAs, (std::vector<std::string>{link}));
  EXPECT_EQ(state.exclude, (std::vector<std::string>{link}));
  EXPECT_EQ(state.identifiers, (std::vector<std::pair<std::string, std::string>>{{link, "Demo.App"}}));
  // The pin entry joins the link, the pin flags and the target with $APP$ expanded.
  EXPECT_EQ(state.pins, (std::vector<std::string>{link + "|7X|C:\\Program Files\\Demo\\demo.exe"}));
  // PinList returns the same entries as the snapshot's pins.
  EXPECT_EQ(lists.PinList(), state.pins);
  EXPECT_EQ(queued, (std::vector<std::pair<std::string, std::string>>{{"$MENU$", "Demo"}}))
      << "the queue expands the path itself";
  // Clear empties the pin list as well.
  lists.Clear();
  EXPECT_TRUE(lists.PinList().empty());
}

// The first bytes of a saved shortcut: header size, class identifier, link flags.
std::string LinkHeader(uint32_t flags) {
  // The header is twenty fixed bytes, then the flags in bytes 20 to 23, then 52 zero bytes, for 76
  // bytes in all.
  std::string data = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, static_cast<char>(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
  // The flags are written least significant byte first, so 0x83 is stored as 83 00 00 00.
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((flags >> (8 * i)) & 0xFF));
  data += std::string(52, '\0');
  return data;
}

TEST(ShortcutExtrasTest, RunAsFlagInTheSavedFile) {
  std::string link = LinkHeader(0x83);
  // Setting the run-as bit on 0x83 gives 0x2083, so the bit added is 0x2000.
  ASSERT_TRUE(SetLinkFileFlag(link, kLinkRunAsUser));
  EXPECT_EQ(LinkFileFlags(link), 0x2083u);
  // Only bytes 20 to 23 hold the flags, so everything from byte 24 onward must be identical.
  EXPECT_EQ(link.substr(24), LinkHeader(0x83).substr(24)) << "nothing else changes";
  // Setting the bit a second time leaves the flags as they were.
  ASSERT_TRUE(SetLinkFileFlag(link, kLinkRunAsUser));
  EXPECT_EQ(LinkFileFlags(link), 0x2083u);

  std::string notALink = "MZ" + std::string(100, '\0');
  // Data without the shortcut header is refused and left unchanged.
  EXPECT_FALSE(SetLinkFileFlag(notALink, kLinkRunAsUser));
  EXPECT_EQ(notALink, "MZ" + std::string(100, '\0'));
  // 22 bytes end inside the flags field, so no flags can be read.
  std::string truncated = LinkHeader(0).substr(0, 22);
  EXPECT_FALSE(LinkFileFlags(truncated));
}

}  // namespace
}  // namespace qm
