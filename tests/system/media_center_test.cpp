// Media Center entries over a registry of plain data: the two keys, their values,
// the registry view of the bitness mode, and identifiers that would reach outside
// the extensibility keys.
#include "system/media_center.h"

#include <gtest/gtest.h>

#include <map>

#include "family_runner.h"

namespace qm {
namespace {

// Each key is stored under "mode|key", and repeated writes merge values by name. WriteKey fails in
// every mode for the key named in failing.
class FakeRegistry : public MediaCenterRegistry {
 public:
  bool WriteKey(const std::string& mode, const std::string& key, const std::vector<MediaCenterValue>& values) override {
    if (key == failing) return false;
    auto& stored = keys[mode + "|" + key];
    for (const MediaCenterValue& v : values) stored[v.name] = v.data;
    return true;
  }
  bool KeyExists(const std::string& mode, const std::string& key) override { return keys.count(mode + "|" + key); }
  void DeleteKey(const std::string& mode, const std::string& key) override {
    std::string name = mode + "|" + key;
    // Deletion refuses any key that still has subkeys and records only the keys it actually
    // removed, so a command that deletes in the wrong order leaves the parent behind.
    for (const auto& [other, values] : keys)
      if (other.rfind(name + "\\", 0) == 0) return;  // a key with subkeys stays
    keys.erase(name);
    deleted.push_back(name);
  }
  std::map<std::string, std::map<std::string, std::variant<std::string, uint32_t>>> keys;
  std::vector<std::string> deleted;
  std::string failing;
};

const std::string kApps = "Software\\Microsoft\\Windows\\CurrentVersion\\Media Center\\Extensibility\\Applications\\";
const std::string kStart =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Media Center\\Extensibility\\Categories\\Start Menu\\";

class MediaCenterTest : public ::testing::Test {
 protected:
  void Run(std::vector<testing::TestCommand> commands) {
    runner.Run(std::move(commands), [&](CommandTable& table) {
      RegisterMediaCenterCommands(table, registry);
      // A test-only command that sets the interpreter's bitness mode, so that later commands write
      // into that registry view.
      table.Add("Mode", [](Interpreter& in) { in.bitnessMode = in.Param(1); });
    }, &translation);
  }
  testing::FamilyRunner runner;
  testing::PrefixTranslation translation;
  FakeRegistry registry;
};

TEST_F(MediaCenterTest, CreateWritesBothKeysInTheView) {
  // With translation active, titles reach the registry carrying the "T1:" prefix.
  translation.active = true;
  Run({
      {"Set Variable", {"APPDIR", "C:\\Game"}},
      {"Create Media Center", {"$APPDIR$\\\\play.exe", "ctx", "$APPDIR$\\logo.png", "{GUID-1}", "Play"}},
      {"Mode", {"x64"}},
      {"Create Media Center", {"C:\\p.exe", "", "", "{GUID-2}", "Other"}},
  });
  using Values = std::map<std::string, std::variant<std::string, uint32_t>>;
  // The application key holds only the title. All the other values go under the start-menu key,
  // and the default view is "Win32".
  EXPECT_EQ(registry.keys["Win32|" + kApps + "{GUID-1}"], (Values{{"Title", "T1:Play"}}));
  EXPECT_EQ(registry.keys["Win32|" + kStart + "{GUID-1}"],
            (Values{{"AppId", "{GUID-1}"},
                    {"Title", "T1:Play"},
                    {"Run", "C:\\Game\\play.exe"},
                    {"Context", "ctx"},
                    {"ImageUrl", "C:\\Game\\logo.png"},
                    {"TimeStamp", uint32_t{141509460}}}));
  EXPECT_EQ(registry.keys["x64|" + kStart + "{GUID-2}"],
            (Values{{"AppId", "{GUID-2}"}, {"Title", "T1:Other"}, {"Run", "C:\\p.exe"}, {"TimeStamp", uint32_t{141509460}}}))
      << "empty context and image are left out";
  // Two entries times two keys each gives 4.
  EXPECT_EQ(registry.keys.size(), 4u);
}

TEST_F(MediaCenterTest, ApplicationKeyThatCannotBeOpenedStops) {
  // When the application key fails, the start-menu key is not written either.
  registry.failing = kApps + "{X}";
  Run({{"Create Media Center", {"C:\\p.exe", "", "", "{X}", "T"}}});
  EXPECT_TRUE(registry.keys.empty());
}

TEST_F(MediaCenterTest, DeleteRemovesStartMenuKeyThenApplicationKey) {
  Run({{"Create Media Center", {"C:\\p.exe", "", "", "{A}", "T"}},
       {"Create Media Center", {"C:\\p.exe", "", "", "{B}", "T"}},
       {"Delete Media Center", {"{A}"}},
       {"Delete Media Center", {"{NEVER}"}}});
  // The start-menu key goes before the application key. "{NEVER}" causes no DeleteKey call,
  // because the fake would have recorded even a missing key.
  EXPECT_EQ(registry.deleted, (std::vector<std::string>{"Win32|" + kStart + "{A}", "Win32|" + kApps + "{A}"}));
  EXPECT_EQ(registry.keys.size(), 2u);
}

TEST_F(MediaCenterTest, IdentifiersThatLeaveTheirKeyAreRefused) {
  // Another product's entry below the one an identifier would name.
  registry.keys["Win32|" + kApps + "Other\\Sub"];
  // The list covers empty, parent-relative, nested and trailing-backslash identifiers. Each is
  // refused both by the check and by both commands.
  for (const char* id : {"", "..\\..\\Run", "Other\\Sub", "a\\"}) {
    EXPECT_FALSE(IsMediaCenterIdentifier(id)) << id;
    Run({{"Create Media Center", {"C:\\p.exe", "", "", id, "T"}}, {"Delete Media Center", {id}}});
  }
  EXPECT_EQ(registry.keys.size(), 1u);
  EXPECT_TRUE(registry.deleted.empty());
  // Braces, hex digits and hyphens form an accepted identifier.
  EXPECT_TRUE(IsMediaCenterIdentifier("{0C3B5B4A-1234}"));
}

}  // namespace
}  // namespace qm
