/*
 * Tests the conversion of registry values to script text, the parsing of key paths and root codes,
 * and the registry and INI commands run through a command table. FakeRegistry stands in for the
 * platform: it keeps each key in a map under a "root|view|PATH" string, with paths and value names
 * upper-cased so lookups ignore case, and it records the prefix of each tree deletion. The fixture
 * seeds the same key in the 32-bit and 64-bit views with different NAME values, so a read shows
 * which view the current mode reached. Commands run through CommandRun, whose variables and error
 * text the tests read afterwards.
 */
#include "commands/registry_commands.h"

#include <gtest/gtest.h>

#include <map>

#include "command_run.h"
#include "commands/registry_text.h"
#include "fake_file_platform.h"
#include "script/script_error.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::CommandRun;
using testing::FakeFilePlatform;
using testing::SetVar;

// Builds a value whose read succeeded, with the given type and raw bytes.
RegistryValue Value(uint32_t type, std::string data) { return {RegistryValue::Status::Read, type, std::move(data)}; }

// Covers string types with and without a trailing nul, binary as upper-case hex, multi-strings
// joined by "$NEWLINE$", a DWORD too short to read, types with no text form, and each failure
// status mapped to its own sentinel text.
TEST(RegistryTextTest, EveryTypeAndSentinel) {
  using S = RegistryValue::Status;
  struct Case {
    RegistryValue value;
    std::string text;
  };
  const Case cases[] = {
      {Value(kRegSz, std::string("text\0", 5)), "text"},
      {Value(kRegSz, "unterminated"), "unterminated"},
      {Value(kRegSz, ""), ""},
      {Value(kRegExpandSz, std::string("%TEMP%\\x\0", 9)), "%TEMP%\\x"},
      {Value(kRegDword, std::string("\x2A\0\0\0", 4)), "42"},
      {Value(kRegDword, "\xFF\xFF\xFF\xFF"), "4294967295"},
      {Value(kRegDword, "\x01\x02"), "READ$ERROR"},
      {Value(kRegBinary, "\x01\xAB\xFF"), "01ABFF"},
      {Value(kRegBinary, ""), ""},
      {Value(kRegMultiSz, std::string("one\0two\0\0", 9)), "one$NEWLINE$two"},
      {Value(kRegMultiSz, std::string("\0", 1)), ""},
      {Value(kRegMultiSz, std::string("only", 4)), "only"},
      {Value(11, std::string(8, '\0')), "UNKNOWN$TYPE"},  // REG_QWORD
      {Value(0, "raw"), "UNKNOWN$TYPE"},                 // REG_NONE
      {{S::NoKey, 0, {}}, "NO$KEY"},
      {{S::NoValue, 0, {}}, "NO$VALUE"},
      {{S::ReadError, 0, {}}, "READ$ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryValueText(c.value), c.text);
}

TEST(RegistryTextTest, KeyPathsAndRootCodes) {
  // Leading and trailing backslashes are stripped, so a path of only backslashes becomes empty.
  EXPECT_EQ(RegistryKeyPath("\\Software\\Vendor\\"), "Software\\Vendor");
  EXPECT_EQ(RegistryKeyPath("\\\\"), "");
  // Only codes 0 to 4 name a root; a code outside that range throws ScriptError instead of falling
  // back to some root.
  EXPECT_EQ(RegistryRootOfCode(0), RegistryRoot::ClassesRoot);
  EXPECT_EQ(RegistryRootOfCode(4), RegistryRoot::CurrentConfig);
  EXPECT_THROW(RegistryRootOfCode(5), ScriptError);
  EXPECT_THROW(RegistryRootOfCode(-1), ScriptError);
}

// Keys by root, view and upper-cased path; each with its values.
class FakeRegistry : public RegistryPlatform {
 public:
  using Values = std::map<std::string, RegistryValue>;
  std::map<std::string, Values> keys;  // "root|view|PATH"
  std::vector<std::string> deleted;

  // Any mode other than the exact text "Win32" maps to the "64" view, so both "x64" and "ia64"
  // read the 64-bit keys.
  static std::string View(const std::string& mode) { return mode == "Win32" ? "32" : "64"; }
  // Example: root code 2 with view "64" and path "Software\\Vendor" gives "2|64|SOFTWARE\\VENDOR",
  // the prefix the tree-delete test expects.
  static std::string Key(RegistryRoot root, const std::string& view, const std::string& path) {
    return std::to_string(static_cast<int>(root)) + "|" + view + "|" + ToUpper(path);
  }
  Values& AddKey(RegistryRoot root, const std::string& view, const std::string& path) {
    return keys[Key(root, view, path)];
  }

  // Reports NoKey when the key is absent and NoValue when the key exists without the name; names
  // are looked up upper-cased, so the fixture stores them upper-cased.
  RegistryValue Read(RegistryRoot root, const std::string& key, const std::string& name,
                     const std::string& mode) override {
    auto it = keys.find(Key(root, View(mode), key));
    if (it == keys.end()) return {RegistryValue::Status::NoKey, 0, {}};
    auto value = it->second.find(ToUpper(name));
    if (value == it->second.end()) return {RegistryValue::Status::NoValue, 0, {}};
    return value->second;
  }
  void DeleteValue(RegistryRoot root, const std::string& key, const std::string& name,
                   const std::string& mode) override {
    auto it = keys.find(Key(root, View(mode), key));
    if (it != keys.end()) it->second.erase(ToUpper(name));
  }
  // Records the prefix, then erases the key itself and every key whose path continues below it
  // with a backslash; requiring that backslash keeps a sibling such as "...VENDOR2" from being
  // erased.
  void DeleteKeyTree(RegistryRoot root, const std::string& key, const std::string& mode) override {
    std::string prefix = Key(root, View(mode), key);
    deleted.push_back(prefix);
    for (auto it = keys.begin(); it != keys.end();)
      it = it->first == prefix || it->first.rfind(prefix + "\\", 0) == 0 ? keys.erase(it) : std::next(it);
  }
};

class RegistryCommandsTest : public ::testing::Test {
 protected:
  RegistryCommandsTest() : run([this](CommandTable& table) { RegisterRegistryCommands(table, registry, fs); }) {
    // The 32-bit view holds one value of each kind, including the unnamed default under the empty
    // name; the 64-bit view holds only NAME with different text, so reads reveal the view used.
    FakeRegistry::Values& values = registry.AddKey(RegistryRoot::LocalMachine, "32", "Software\\Vendor");
    values["NAME"] = Value(kRegSz, std::string("Widgets\0", 8));
    values["BYTES"] = Value(kRegBinary, "\x01\xAB\xFF");
    values["LIST"] = Value(kRegMultiSz, std::string("a\0b\0\0", 5));
    values["BIG"] = Value(11, std::string(8, '\x01'));
    values[""] = Value(kRegSz, std::string("default\0", 8));
    registry.AddKey(RegistryRoot::LocalMachine, "64", "Software\\Vendor")["NAME"] = Value(kRegSz, "Native");
  }

  FakeRegistry registry;
  FakeFilePlatform fs;
  CommandRun run;
};

TEST_F(RegistryCommandsTest, ReadAndCheckRegistryInBothViews) {
  struct Case {
    std::string key, value, read, check;
  };
  // Read Registry leaves its target empty for a value with no text form, a missing value or a
  // missing key, while Check Registry writes the sentinel; both accept a key path wrapped in
  // backslashes.
  const Case cases[] = {
      {"Software\\Vendor", "Name", "Widgets", "Widgets"},
      {"\\Software\\Vendor\\", "Bytes", "01ABFF", "01ABFF"},
      {"Software\\Vendor", "List", "a$NEWLINE$b", "a$NEWLINE$b"},
      {"Software\\Vendor", "Big", "", "UNKNOWN$TYPE"},
      {"Software\\Vendor", "", "default", "default"},
      {"Software\\Vendor", "Missing", "", "NO$VALUE"},
      {"Software\\Nobody", "Name", "", "NO$KEY"},
  };
  for (const Case& c : cases) {
    run.Run({SetVar("K", c.key), Cmd("Read Registry", {"READ", "2", "$K$", c.value}),
             Cmd("Check Registry", {"CHECK", "2", "$K$", c.value})});
    EXPECT_EQ(run.vars.Get("READ"), c.read) << c.key << " " << c.value;
    EXPECT_EQ(run.vars.Get("CHECK"), c.check) << c.key << " " << c.value;
  }
  // After the third parameter selects x64, the same read reaches the "64" key, whose NAME holds
  // "Native".
  run.Run({Cmd("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}),
           Cmd("Read Registry", {"NATIVE", "2", "Software\\Vendor", "Name"})});
  EXPECT_EQ(run.vars.Get("NATIVE"), "Native");
}

TEST_F(RegistryCommandsTest, ABadRootCodeIsARunTimeError) {
  // Out-of-range, negative, non-numeric and empty root codes each make every registry command
  // report an error.
  for (const char* code : {"5", "-1", "two", ""}) {
    for (const char* command : {"Read Registry", "Check Registry"}) {
      run.Run({Cmd(command, {"R", code, "Software\\Vendor", "Name"})});
      EXPECT_NE(run.Error(), "") << command << " " << code;
    }
    run.Run({Cmd("Delete Registry", {code, "Software\\Vendor", "", "TRUE"})});
    EXPECT_NE(run.Error(), "") << "Delete Registry " << code;
  }
  // None of the failing deletes removed a key: the two seeded keys remain.
  EXPECT_EQ(registry.keys.size(), 2u);
}

TEST_F(RegistryCommandsTest, DeleteRegistryValuesAndWholeKeys) {
  // A deeper 32-bit key and a 64-bit child let the tree delete in one view be seen to leave the
  // other view alone.
  registry.AddKey(RegistryRoot::LocalMachine, "32", "Software\\Vendor\\Sub\\Deeper");
  registry.AddKey(RegistryRoot::LocalMachine, "64", "Software\\Vendor\\Sub");
  // With FALSE as the last parameter only the named value goes; all four keys stay.
  run.Run({Cmd("Delete Registry", {"2", "Software\\Vendor", "Name", "FALSE"})});
  EXPECT_EQ(registry.Read(RegistryRoot::LocalMachine, "Software\\Vendor", "Name", "Win32").status,
            RegistryValue::Status::NoValue);
  EXPECT_EQ(registry.keys.size(), 4u);

  run.Run({Cmd("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}),
           Cmd("Delete Registry", {"2", "Software\\Vendor\\", "", "TRUE"})});
  // The 64-bit tree delete removed its key and child, while the 32-bit keys, under a different
  // prefix, survive.
  EXPECT_EQ(registry.deleted, std::vector<std::string>{"2|64|SOFTWARE\\VENDOR"});
  EXPECT_EQ(registry.keys.count("2|64|SOFTWARE\\VENDOR\\SUB"), 0u);
  EXPECT_EQ(registry.keys.count("2|32|SOFTWARE\\VENDOR\\SUB\\DEEPER"), 1u);
}

TEST_F(RegistryCommandsTest, DeleteRegistryRefusesAKeyPathNamingOnlyTheRoot) {
  // Each of these paths, including one that expands to empty, names only the root; the command
  // sets LASTERROR and never reaches the platform's tree delete.
  for (const char* key : {"", "\\", "\\\\\\", "$EMPTY$"}) {
    run.Run({SetVar("EMPTY", ""), Cmd("Delete Registry", {"1", key, "", "TRUE"})});
    EXPECT_NE(run.vars.Get("LASTERROR"), "") << key;
  }
  EXPECT_TRUE(registry.deleted.empty());
}

TEST_F(RegistryCommandsTest, IniSettingsNeedASectionAndAKey) {
  // The fake's INI entry is stored under upper-cased path, section and key; the first lookup's
  // doubled backslash folds to one, and mixed case still finds it.
  fs.iniValues["C:\\APP.INI|MAIN|PATH"] = "C:\\Program Files\\App";
  run.Run({Cmd("Get INI File Settings", {"P", "C:\\\\app.ini", "Main", "Path"}),
           Cmd("Get INI File Settings", {"NOSECTION", "C:\\app.ini", "", "Path"}),
           Cmd("Get INI File Settings", {"NOKEY", "C:\\app.ini", "Main", ""}),
           Cmd("Get INI File Settings", {"MISSING", "C:\\app.ini", "Main", "Other"})});
  EXPECT_EQ(run.vars.Get("P"), "C:\\Program Files\\App");
  // An empty section or key gives an empty result, just as a missing entry does.
  EXPECT_EQ(run.vars.Get("NOSECTION"), "");
  EXPECT_EQ(run.vars.Get("NOKEY"), "");
  EXPECT_EQ(run.vars.Get("MISSING"), "");
}

}  // namespace
}  // namespace qm
