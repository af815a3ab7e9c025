/*
 * Tests the system-information layer against FakeProbe, a machine described entirely by plain
 * data. SystemSetting maps a numeric code to text, usually "TRUE"/"FALSE", a number or a name.
 * FolderLocation maps a code to a folder path that ends in a backslash. Each case sets probe
 * fields, calls these functions (or the registered interpreter commands) and compares the text.
 * FakeProbe also records the bitness mode of each registry read and the host passed for the
 * anonymous web user, so tests can check how values were fetched as well as what came back.
 */
#include "system/system_info.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "family_runner.h"

namespace qm {
namespace {

// A machine described by plain data. Registry reads are keyed by hive, key and
// value; every read records the bitness mode it was made with.
class FakeProbe : public SystemProbe {
 public:
  // Defaults describe an NT 6.1 build 7601 workstation with service pack text "Service Pack 1" and
  // the server flag false; tests override single fields per case.
  OsVersion version{true, 6, 1, 7601, "Service Pack 1", false};
  std::set<uint32_t> groups{kAdministratorsRid, kUsersRid};
  bool elevated = false;
  // 4096 MB expressed in bytes (4096 << 20).
  uint64_t memory = 4096ull << 20;
  Display display{1024, 768, 32, 96};
  std::map<std::string, std::string> strings;  // "HKLM|key|value"
  std::map<std::string, uint32_t> integers;
  // Holds only the mode of the latest read of each key, so a test checking it must make that read
  // last or read the key in one mode only.
  std::map<std::string, std::string> readModes;  // "HKLM|key|value" -> bitness mode used
  std::map<std::string, Version4> fileVersions;
  std::map<std::string, uint16_t> fileLanguages;
  std::map<int, std::string> specialFolders;
  std::string systemFolder = "C:\\windows\\system32";
  std::string wow64Folder = "C:\\windows\\syswow64";
  std::set<char> cdRoms;
  std::string iisUser;
  std::string iisHostAsked;
  // With wow64 true, the Win32 mode resolves the system folder to wow64Folder while that folder is
  // non-empty.
  bool wow64 = true, tablet = false, mediaCenter = false, vmware = false, virtualPc = false, board = false;
  int architecture = 9;

  // Builds the lookup key for strings, integers and readModes, e.g. (LocalMachine, "A", "B") gives
  // "HKLM|A|B"; every hive other than LocalMachine maps to "HKCU". Key text is matched exactly, so
  // a trailing backslash in a key name is significant.
  static std::string Key(RegistryHive hive, const std::string& key, const std::string& value) {
    return std::string(hive == RegistryHive::LocalMachine ? "HKLM|" : "HKCU|") + key + "|" + value;
  }

  OsVersion Version() override { return version; }
  bool IsGroupMember(uint32_t rid) override { return groups.count(rid) != 0; }
  bool IsElevated() override { return elevated; }
  uint64_t PhysicalMemory() override { return memory; }
  Display Screen() override { return display; }
  std::string RegistryString(RegistryHive hive, const std::string& key, const std::string& value,
                             const std::string& mode) override {
    // Recorded before the lookup, so misses are tracked as well as hits.
    readModes[Key(hive, key, value)] = mode;
    auto it = strings.find(Key(hive, key, value));
    // A missing value reads as an empty string, which code under test cannot tell apart from a
    // stored empty string.
    return it == strings.end() ? std::string() : it->second;
  }
  std::optional<uint32_t> RegistryInteger(RegistryHive hive, const std::string& key, const std::string& value,
                                          const std::string& mode) override {
    readModes[Key(hive, key, value)] = mode;
    auto it = integers.find(Key(hive, key, value));
    // A missing integer is nullopt, unlike strings, so tests can tell an absent value from zero.
    return it == integers.end() ? std::nullopt : std::optional<uint32_t>(it->second);
  }
  std::string ExpandEnvironment(const std::string& text) override {
    std::string out = text;
    size_t at = out.find("%SystemDrive%");
    // Replaces only the first occurrence; 13 is the length of "%SystemDrive%".
    if (at != std::string::npos) out.replace(at, 13, "C:");
    return out;
  }
  std::optional<Version4> FileVersion(const std::string& path) override {
    auto it = fileVersions.find(path);
    return it == fileVersions.end() ? std::nullopt : std::optional<Version4>(it->second);
  }
  std::optional<uint16_t> FileLanguage(const std::string& path) override {
    auto it = fileLanguages.find(path);
    return it == fileLanguages.end() ? std::nullopt : std::optional<uint16_t>(it->second);
  }
  // Only language 1031 has a name; every other id yields "?".
  std::string LanguageName(uint16_t language) override { return language == 1031 ? "Deutsch (Deutschland)" : "?"; }
  std::string SystemFolder() override { return systemFolder; }
  std::string SystemWow64Folder() override { return wow64Folder; }
  std::string WindowsFolder() override { return "C:\\windows"; }
  std::string SpecialFolder(int csidl) override {
    auto it = specialFolders.find(csidl);
    return it == specialFolders.end() ? std::string() : it->second;
  }
  bool IsCdRomDrive(char letter) override { return cdRoms.count(letter) != 0; }
  std::string UserName() override { return "builder"; }
  std::string ComputerName() override { return "QUILLBOX"; }
  std::string UserDomain() override { return "WORKGROUP"; }
  std::string IisAnonymousUser(const std::string& host) override {
    // Remembers the host so tests can check which host the setting code passed on.
    iisHostAsked = host;
    return iisUser;
  }
  bool IsWow64() override { return wow64; }
  bool IsTabletPc() override { return tablet; }
  bool IsMediaCenter() override { return mediaCenter; }
  bool VMwarePresent() override { return vmware; }
  bool VirtualPcPresent() override { return virtualPc; }
  bool MicrosoftBoard() override { return board; }
  int ProcessorArchitecture() override { return architecture; }
};

// Goes through SystemSetting with "localhost" as the web host, so tests that need another host
// call SystemSetting directly.
std::string Setting(FakeProbe& probe, int code, const std::string& mode = "Win32") {
  return SystemSetting(code, probe, mode, "localhost");
}

// Expects each code of the list to read "TRUE" and every other code of the range
// to read "FALSE".
void ExpectTrueExactly(FakeProbe& probe, int from, int to, std::set<int> trueCodes, const std::string& what) {
  // Both ends of the range are inclusive.
  for (int code = from; code <= to; ++code)
    EXPECT_EQ(Setting(probe, code), trueCodes.count(code) ? "TRUE" : "FALSE") << what << ", code " << code;
}

// Codes 1 to 7 behave as rising memory thresholds with a 2 MB allowance: 31 MB already passes code
// 1 and 2046 MB passes all seven.
TEST(SystemSettingsTest, MemoryThresholdsAllowTwoMegabytes) {
  FakeProbe probe;
  probe.memory = 31ull << 20;
  ExpectTrueExactly(probe, 1, 7, {1}, "31 MB");
  // One byte below 30 MB must fail even code 1, which pins the lowest threshold at 30 MB.
  probe.memory = (30ull << 20) - 1;
  ExpectTrueExactly(probe, 1, 7, {}, "just under 30 MB");
  probe.memory = 2046ull << 20;
  ExpectTrueExactly(probe, 1, 7, {1, 2, 3, 4, 5, 6, 7}, "2046 MB");
  // 1536.5 MB reports as 1537, so code 84 rounds to the nearest megabyte with halves rounding up.
  probe.memory = (1536ull << 20) + (1ull << 19);  // exactly half way
  EXPECT_EQ(Setting(probe, 84), "1537");
  // 1048575 bytes is just under 1 MB and still rounds to "1", not down to "0".
  probe.memory = (1ull << 20) - 1;
  EXPECT_EQ(Setting(probe, 84), "1");
}

TEST(SystemSettingsTest, ScreenInEitherOrientationAndColourDepth) {
  FakeProbe probe;
  // 768x1024 passes the same size codes as 1024x768 would, so width and height are compared
  // without regard to orientation.
  probe.display = {768, 1024, 16, 120};
  ExpectTrueExactly(probe, 8, 16, {8, 9, 13, 14}, "portrait 768x1024 at 16 bits");
  probe.display = {1920, 1440, 24, 96};
  ExpectTrueExactly(probe, 8, 16, {8, 9, 10, 11, 12, 13, 14, 15}, "1920x1440 at 24 bits");
  probe.display = {1280, 1023, 32, 96};
  // Only 8 and 9 hold for 1280x1023, since one missing line fails the next size code.
  ExpectTrueExactly(probe, 8, 12, {8, 9}, "one line short of 1280x1024");
  EXPECT_EQ(Setting(probe, 82), "1280");
  EXPECT_EQ(Setting(probe, 83), "1023");
  // Code 64 reports the fourth Display value, 96 here.
  EXPECT_EQ(Setting(probe, 64), "96");
}

TEST(SystemSettingsTest, WindowsVersions) {
  struct Case {
    OsVersion version;
    std::set<int> trueCodes;  // among 17-26, 69, 79, 87
    const char* what;
  };
  // The three 95-family 4.10 rows are separated only by their build numbers, which decide between
  // 98 and 98 Second Edition.
  const Case cases[] = {
      {{false, 4, 0, 67109814, "", false}, {17, 19, 23}, "95"},
      {{false, 4, 10, 67766222, " A ", false}, {17, 19, 20, 23}, "98"},
      {{false, 4, 10, 67766446, " A ", false}, {17, 19, 20, 21, 23}, "98 Second Edition"},
      {{false, 4, 90, 73010104, "", false}, {17, 19, 20, 21, 22, 23}, "Me"},
      {{true, 5, 1, 2600, "Service Pack 3", false}, {18, 19, 20, 21, 22, 23, 24, 25}, "XP"},
      {{true, 6, 0, 6002, "Service Pack 2", false}, {18, 19, 20, 21, 22, 23, 24, 25, 26, 69}, "Vista"},
      {{true, 6, 2, 9200, "", false}, {18, 19, 20, 21, 22, 23, 24, 25, 26, 69, 79, 87}, "8"},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    probe.version = c.version;
    // Each version is checked against every listed code, so a code turning TRUE too early shows up
    // as well as one missing.
    for (int code : {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 69, 79, 87})
      EXPECT_EQ(Setting(probe, code), c.trueCodes.count(code) ? "TRUE" : "FALSE") << c.what << ", code " << code;
  }
}

TEST(SystemSettingsTest, ServicePackLevel) {
  struct Case {
    const char* text;
    int level;
  };
  const Case cases[] = {
      {"", 0},
      {"Service Pack 1", 1},
      {"Service Pack 2, v.3244", 4},  // any digit counts: the largest wins
      {"Service Pack 10", 10},
      {"Service Pack 6a", 6},
      {"Service Pack", 0},
  };
  // Both the parser and the setting codes are checked on the same text.
  for (const Case& c : cases) {
    EXPECT_EQ(ServicePackLevel(c.text), c.level) << c.text;
    FakeProbe probe;
    probe.version.servicePack = c.text;
    // Codes 27 to 32 mean level 1 to 6 or higher, so "Service Pack 10" turns all six TRUE and
    // "Service Pack 6a" does too.
    for (int level = 1; level <= 6; ++level)
      EXPECT_EQ(Setting(probe, 26 + level), c.level >= level ? "TRUE" : "FALSE") << c.text << ", level " << level;
  }
}

TEST(SystemSettingsTest, OsNames) {
  struct Case {
    OsVersion version;
    const char* name;
  };
  const Case cases[] = {
      {{true, 4, 0, 1381, "Service Pack 6", false}, "NT4"},
      {{true, 5, 0, 2195, "", false}, "2000"},
      {{true, 5, 1, 2600, "", false}, "XP"},
      {{true, 5, 2, 3790, "", true}, "2003"},
      {{true, 6, 0, 6000, "", false}, "VISTA"},
      {{true, 6, 0, 6001, "Service Pack 1", false}, "VISTA"},
      {{true, 6, 0, 6001, "Service Pack 1", true}, "2008"},
      {{true, 6, 0, 6000, "", true}, "VISTA"},
      {{true, 6, 1, 7600, "", false}, "SEVEN"},
      {{true, 6, 1, 7600, "", true}, "2008R2"},
      {{true, 6, 2, 9200, "", false}, "METRO"},
      {{true, 6, 2, 9200, "", true}, "SERVER8"},
      {{true, 10, 0, 19045, "", false}, "UNKNOWN"},
      {{false, 4, 0, 950, "", false}, "95"},
      {{false, 4, 10, 67766222, "", false}, "98"},
      {{false, 4, 10, 67766446, "", false}, "98SE"},
      {{false, 4, 90, 3000, "", false}, "ME"},
  };
  // EffectiveVersion is applied before naming, so OsName sees whatever adjustment it makes, not
  // the raw OsVersion.
  for (const Case& c : cases)
    EXPECT_EQ(OsName(EffectiveVersion(c.version)), c.name) << c.version.major << "." << c.version.minor;
}

TEST(SystemSettingsTest, ServerVariants) {
  struct Case {
    OsVersion version;
    std::set<int> trueCodes;  // among 68, 76, 81, 88
  };
  // The server codes accumulate with version; 6.0 needs a service pack before code 76 holds, and
  // without the server flag none holds.
  const Case cases[] = {
      {{true, 6, 0, 6000, "", true}, {68}},
      {{true, 6, 0, 6001, "Service Pack 1", true}, {68, 76}},
      {{true, 6, 1, 7600, "", true}, {68, 76, 81}},
      {{true, 6, 2, 9200, "", true}, {68, 76, 81, 88}},
      {{true, 6, 3, 9600, "", true}, {68, 76, 81, 88}},
      {{true, 6, 2, 9200, "", false}, {}},
      {{true, 5, 2, 3790, "Service Pack 2", true}, {68}},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    probe.version = c.version;
    for (int code : {68, 76, 81, 88})
      EXPECT_EQ(Setting(probe, code), c.trueCodes.count(code) ? "TRUE" : "FALSE")
          << c.version.major << "." << c.version.minor << " " << c.version.servicePack << ", code " << code;
  }
}

TEST(SystemSettingsTest, BrowserComponentVersions) {
  FakeProbe probe;
  // The browser component version is read from shdocvw.dll in the system folder, the 64-bit one
  // here because the default mode is Win32 but the lookup path is system32.
  probe.fileVersions["C:\\windows\\system32\\shdocvw.dll"] = {6, 0, 2900, 2180};
  ExpectTrueExactly(probe, 37, 52, {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52}, "6.0.2900.2180");
  probe.fileVersions["C:\\windows\\system32\\shdocvw.dll"] = {5, 0, 2919, 6307};
  // A version equal to the one code 44 checks makes 44 TRUE, so the comparison includes equality
  // and higher codes stand for older versions.
  ExpectTrueExactly(probe, 37, 52, {44, 45, 46, 47, 48, 49, 50, 51, 52}, "exactly the row of code 44");
  probe.fileVersions.clear();
  ExpectTrueExactly(probe, 37, 52, {}, "no shdocvw.dll");

  const std::string ie = FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version");
  struct Case {
    const char* version;
    std::set<int> trueCodes;  // among 72, 78, 85, 86
  };
  const Case cases[] = {
      {"8.0.6001.18702", {72, 78}},
      {"9.10.8102", {72, 78, 85, 86}},  // a missing part reads as 0
      {"9.0.8112.16421", {72, 78, 85}},
      {"7.0.5730.10", {}},
      {"9.11.9600.19596", {72, 78, 85, 86}},
      {"", {}},
      {"garbage", {}},
  };
  for (const Case& c : cases) {
    probe.strings[ie] = c.version;
    for (int code : {72, 78, 85, 86})
      EXPECT_EQ(Setting(probe, code, "x64"), c.trueCodes.count(code) ? "TRUE" : "FALSE") << c.version << ", code " << code;
  }
  // The read uses the bitness mode given to SystemSetting rather than a fixed one.
  EXPECT_EQ(probe.readModes[ie], "x64") << "read through the view of the bitness mode";
}

TEST(SystemSettingsTest, WebServerVersions) {
  FakeProbe probe;
  // Major and minor are read as separate integers; both must be present before any code can hold.
  const std::string major = FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "MajorVersion");
  const std::string minor = FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "MinorVersion");
  const std::set<int> codes = {53, 54, 55, 56, 57, 58, 73, 80, 89};
  auto expect = [&](std::set<int> trueCodes, const char* what) {
    for (int code : codes)
      EXPECT_EQ(Setting(probe, code, "x64"), trueCodes.count(code) ? "TRUE" : "FALSE") << what << ", code " << code;
  };
  expect({}, "no web server");
  probe.integers[major] = 7;
  // A major version with no minor still leaves every code FALSE, so a missing integer is not taken
  // as zero.
  expect({}, "a major version without a minor one");
  probe.integers[minor] = 5;
  expect({53, 54, 55, 56, 57, 58, 73, 80}, "7.5");
  probe.integers[major] = 5;
  probe.integers[minor] = 1;
  // Web server 5.1 passes only 54 to 58, so 53, 73, 80 and 89 need later versions; 89 stays FALSE
  // even for 7.5.
  expect({54, 55, 56, 57, 58}, "5.1");
  // An empty mode string is what the probe receives when no view flag is wanted.
  EXPECT_EQ(probe.readModes[major], "") << "the web server's key is read without a view flag";
}

TEST(SystemSettingsTest, AccountsAndNames) {
  FakeProbe probe;
  struct Case {
    std::set<uint32_t> groups;
    const char* level;
  };
  // Code 63 reports the highest group held, from ADMIN down to GUEST, and ERROR when the account
  // is in none of them.
  const Case cases[] = {
      {{kAdministratorsRid, kUsersRid}, "ADMIN"},
      {{kPowerUsersRid, kUsersRid}, "POWER"},
      {{kUsersRid, kGuestsRid}, "USER"},
      {{kGuestsRid}, "GUEST"},
      {{}, "ERROR"},
  };
  for (const Case& c : cases) {
    probe.groups = c.groups;
    EXPECT_EQ(Setting(probe, 63), c.level);
    // Code 0 depends on Administrators membership alone.
    EXPECT_EQ(Setting(probe, 0), c.groups.count(kAdministratorsRid) ? "TRUE" : "FALSE");
  }
  EXPECT_EQ(Setting(probe, 60), "builder");
  EXPECT_EQ(Setting(probe, 61), "QUILLBOX");
  EXPECT_EQ(Setting(probe, 62), "WORKGROUP");
  // Code 62 checks the nt flag itself, so the domain the probe returns is ignored on the 95
  // family.
  probe.version.nt = false;
  EXPECT_EQ(Setting(probe, 62), "") << "no domains on the 95 family";

  probe.iisUser = "IUSR_QUILLBOX";
  // Code 59 asks the probe for the anonymous web user of the host passed to SystemSetting.
  EXPECT_EQ(SystemSetting(59, probe, "Win32", "webhost"), "IUSR_QUILLBOX");
  EXPECT_EQ(probe.iisHostAsked, "webhost");

  probe.elevated = true;
  EXPECT_EQ(Setting(probe, 77), "TRUE");
}

// The owner keys end in a backslash, unlike most keys in these tests, and must be stored exactly
// as the code builds them.
TEST(SystemSettingsTest, RegisteredOwnerFollowsThePlatformAndTheView) {
  FakeProbe probe;
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\",
                               "RegisteredOwner")] = "NT Owner";
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\",
                               "RegisteredOrganization")] = "NT Org";
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\",
                               "RegisteredOwner")] = "9x Owner";
  EXPECT_EQ(Setting(probe, 35, "x64"), "NT Owner");
  EXPECT_EQ(Setting(probe, 36), "NT Org");
  EXPECT_EQ(probe.readModes[FakeProbe::Key(RegistryHive::LocalMachine,
                                           "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\", "RegisteredOwner")],
            "x64");
  // Switching the nt flag makes the 9x key be read; no 9x organization is stored, so code 36 is
  // expected to come back empty.
  probe.version.nt = false;
  EXPECT_EQ(Setting(probe, 35), "9x Owner");
  EXPECT_EQ(Setting(probe, 36), "");
}

TEST(SystemSettingsTest, SystemLanguage) {
  FakeProbe probe;
  // Code 33 reads the language of winver.exe in the system folder; code 34 turns that id into a
  // name through LanguageName.
  probe.fileLanguages["C:\\windows\\system32\\winver.exe"] = 1031;
  EXPECT_EQ(Setting(probe, 33), "1031");
  EXPECT_EQ(Setting(probe, 34), "Deutsch (Deutschland)");
  probe.fileLanguages.clear();
  // With no language, both codes give empty text, not "?" or "0".
  EXPECT_EQ(Setting(probe, 33), "");
  EXPECT_EQ(Setting(probe, 34), "");
}

TEST(SystemSettingsTest, MachineKind) {
  struct Case {
    bool vmware, virtualPc, board;
    const char* physical;
    const char* microsoftVm;
  };
  // Code 74 holds only when all three flags are false; code 90 holds for a set board flag only
  // when the virtualPc flag is clear.
  const Case cases[] = {
      {false, false, false, "TRUE", "FALSE"},
      {true, false, false, "FALSE", "FALSE"},
      {false, true, true, "FALSE", "FALSE"},  // Virtual PC has a Microsoft board too
      {false, false, true, "FALSE", "TRUE"},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    probe.vmware = c.vmware;
    probe.virtualPc = c.virtualPc;
    probe.board = c.board;
    EXPECT_EQ(Setting(probe, 70), BoolText(c.vmware));
    EXPECT_EQ(Setting(probe, 71), BoolText(c.virtualPc));
    EXPECT_EQ(Setting(probe, 74), c.physical);
    EXPECT_EQ(Setting(probe, 90), c.microsoftVm);
  }
  FakeProbe probe;
  // Code 75 names architectures 0, 6 and 9; any other value, such as 5 or 12, reads UNKNOWN.
  for (auto [code, name] : {std::pair{0, "X86"}, {6, "IA64"}, {9, "AMD64"}, {5, "UNKNOWN"}, {12, "UNKNOWN"}}) {
    probe.architecture = code;
    EXPECT_EQ(Setting(probe, 75), name);
  }
  // With tablet set and mediaCenter clear, 65 and 66 read TRUE and 67 reads FALSE.
  probe.tablet = true;
  EXPECT_EQ(Setting(probe, 65), "TRUE");
  EXPECT_EQ(Setting(probe, 66), "TRUE");
  EXPECT_EQ(Setting(probe, 67), "FALSE");
}

TEST(SystemSettingsTest, CodesOutsideTheTableAreEmpty) {
  FakeProbe probe;
  // The setting codes run from 0 to 90; anything outside gives empty text rather than an error.
  for (int code : {-1, 91, 1000}) EXPECT_EQ(Setting(probe, code), "") << code;
}

TEST(FolderLocationTest, SpecialFoldersPerUserAndForAllUsers) {
  FakeProbe probe;
  // Every special folder id below 70 gets a distinct path, so each expected path shows which id a
  // code resolved to.
  for (int csidl = 0; csidl < 70; ++csidl) probe.specialFolders[csidl] = "C:\\folder" + std::to_string(csidl);
  struct Case {
    int code;
    int perUser;
    int allUsers;
  };
  // Each row gives the folder code, the special folder id used per user and the one used with the
  // all-users flag; several codes use the same id either way.
  const Case cases[] = {
      {0, 32, 32}, {1, 33, 33}, {2, 5, 46},   {3, 6, 31},   {4, 13, 53},  {5, 39, 54},  {6, 14, 55},
      {7, 19, 19}, {8, 27, 27}, {11, 48, 47}, {12, 11, 22}, {13, 7, 24},  {14, 2, 23},  {15, 26, 35},
      {16, 59, 59}, {17, 0, 25}, {18, 20, 20}, {19, 40, 62}, {21, 8, 8},  {22, 9, 9},   {24, 21, 21},
      {28, 28, 28},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderLocation(c.code, false, probe, "Win32"), "C:\\folder" + std::to_string(c.perUser) + "\\")
        << "code " << c.code;
    EXPECT_EQ(FolderLocation(c.code, true, probe, "Win32"), "C:\\folder" + std::to_string(c.allUsers) + "\\")
        << "code " << c.code << " for all users";
  }
  // Emptying id 5 leaves code 2 per user with nothing to return, and an empty result stays empty
  // instead of becoming a lone backslash.
  probe.specialFolders[5] = "";
  EXPECT_EQ(FolderLocation(2, false, probe, "Win32"), "") << "an unresolved folder gets no backslash";
  // Codes 29, 30 and -1 resolve to nothing in either mode.
  EXPECT_EQ(FolderLocation(29, false, probe, "Win32"), "");
  EXPECT_EQ(FolderLocation(29, true, probe, "Win32"), "");
  EXPECT_EQ(FolderLocation(30, false, probe, "Win32"), "");
  EXPECT_EQ(FolderLocation(-1, false, probe, "Win32"), "");
}

TEST(FolderLocationTest, FoldersFromTheSystem) {
  FakeProbe probe;
  const std::string current = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, current, "ProgramFilesDir")] = "C:\\Program Files (x86)";
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, current, "CommonFilesDir")] =
      "C:\\Program Files (x86)\\Common Files";
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, current + "\\Setup", "BootDir")] = "C:\\";
  probe.strings[FakeProbe::Key(RegistryHive::CurrentUser, current + "\\Explorer\\Shell Folders\\", "AppData")] =
      "C:\\users\\me\\AppData\\Roaming";

  // Code 20 reads ProgramFilesDir per user and CommonFilesDir for all users, both under the
  // CurrentVersion key.
  EXPECT_EQ(FolderLocation(20, false, probe, "x64"), "C:\\Program Files (x86)\\");
  EXPECT_EQ(FolderLocation(20, true, probe, "x64"), "C:\\Program Files (x86)\\Common Files\\");
  EXPECT_EQ(probe.readModes[FakeProbe::Key(RegistryHive::LocalMachine, current, "CommonFilesDir")], "x64");
  // Code 9 reads BootDir, which already ends in a backslash; the result still has only one.
  EXPECT_EQ(FolderLocation(9, false, probe, "Win32"), "C:\\");
  EXPECT_EQ(FolderLocation(25, false, probe, "Win32"), "C:\\windows\\");
  // Code 26 appends the Quick Launch path to the per-user AppData value from the Shell Folders
  // key.
  EXPECT_EQ(FolderLocation(26, false, probe, "Win32"),
            "C:\\users\\me\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\");

  // The system folder: the 32-bit one for a 32-bit script on 64-bit Windows.
  EXPECT_EQ(FolderLocation(23, false, probe, "Win32"), "C:\\windows\\syswow64\\");
  EXPECT_EQ(FolderLocation(23, false, probe, "x64"), "C:\\windows\\system32\\");
  probe.wow64Folder.clear();
  EXPECT_EQ(FolderLocation(23, false, probe, "Win32"), "C:\\windows\\system32\\");
  probe.wow64 = false;
  probe.wow64Folder = "C:\\windows\\syswow64";
  EXPECT_EQ(FolderLocation(23, false, probe, "Win32"), "C:\\windows\\system32\\");

  EXPECT_EQ(FolderLocation(10, false, probe, "Win32"), "");
  probe.cdRoms = {'F', 'E'};
  // The CD-ROM set holds F and E, but the result is E, the lower letter.
  EXPECT_EQ(FolderLocation(10, false, probe, "Win32"), "E:\\");

  probe.strings.clear();
  // With the registry empty, code 26 returns nothing rather than the bare Quick Launch suffix.
  EXPECT_EQ(FolderLocation(26, false, probe, "Win32"), "");
  EXPECT_EQ(FolderLocation(20, false, probe, "Win32"), "");
}

TEST(FolderLocationTest, WebRoot) {
  FakeProbe probe;
  const std::string roots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
  const std::string inetStp = FakeProbe::Key(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot");
  EXPECT_EQ(FolderLocation(27, false, probe, "Win32"), "");
  // A virtual root value is a comma-separated string and only the part before the first comma
  // becomes the folder.
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, roots, "/,")] = "D:\\old\\root,,5";
  EXPECT_EQ(FolderLocation(27, false, probe, "Win32"), "D:\\old\\root\\");
  // Once the "/" value exists it wins over the "/," value.
  probe.strings[FakeProbe::Key(RegistryHive::LocalMachine, roots, "/")] = "C:\\InetPub\\wwwroot,,201";
  EXPECT_EQ(FolderLocation(27, false, probe, "Win32"), "C:\\InetPub\\wwwroot\\");
  // PathWWWRoot wins over both virtual roots and has environment variables expanded, so
  // %SystemDrive% becomes C: here.
  probe.strings[inetStp] = "%SystemDrive%\\inetpub\\wwwroot";
  EXPECT_EQ(FolderLocation(27, false, probe, "x64"), "C:\\inetpub\\wwwroot\\");
  EXPECT_EQ(probe.readModes[inetStp], "") << "read without a view flag";
}

TEST(VersionTest, ParseFourNumbers) {
  EXPECT_EQ(ParseVersion4("9.11.9600.19596"), (Version4{9, 11, 9600, 19596}));
  EXPECT_EQ(ParseVersion4("7.0"), (Version4{7, 0, 0, 0}));
  EXPECT_EQ(ParseVersion4(""), (Version4{0, 0, 0, 0}));
  // A part that starts with digits keeps them, so "0b" reads as 0, and the parts after it still
  // fill the next places.
  EXPECT_EQ(ParseVersion4("8.0b.1"), (Version4{8, 0, 1, 0}));
  // A fifth part is dropped.
  EXPECT_EQ(ParseVersion4("1.2.3.4.5"), (Version4{1, 2, 3, 4}));
}

// The commands through the interpreter: targets as written, the code parameter,
// the flags, and IISHOST for the anonymous user.
class SystemCommandsTest : public ::testing::Test {
 protected:
  // Each run registers the system-info commands against this fixture's probe, so probe fields set
  // before Run are what the commands see.
  void Run(std::vector<testing::TestCommand> commands) {
    runner.Run(std::move(commands), [&](CommandTable& table) { RegisterSystemInfoCommands(table, probe); });
  }
  testing::FamilyRunner runner;
  // Both references point into the runner, so values stay visible after each Run returns.
  TVariableManager& vars = runner.vars;
  Session& session = runner.session;
  FakeProbe probe;
};

TEST_F(SystemCommandsTest, Commands) {
  probe.specialFolders[46] = "C:\\users\\Public\\Documents";
  probe.version = {true, 6, 0, 6001, "Service Pack 1", true};
  probe.iisUser = "IUSR";
  // Targets are variable names as written, including "$SRV$"; the IISHOST variable set beforehand
  // becomes the host asked for the anonymous user.
  Run({
      {"Get System Settings", {"ISNT", "18"}},
      {"Get System Settings", {"$SRV$", "68"}},
      {"Set Variable", {"IISHOST", "web01"}},
      {"Get System Settings", {"ANON", "59"}},
      {"Get Folder Location", {"DOCS", "2", "TRUE"}},
      {"Get OS or SP Level", {"OSNAME", "TRUE"}},
      {"Get OS or SP Level", {"SPLEVEL", "FALSE"}},
  });
  EXPECT_EQ(vars.Get("ISNT"), "TRUE");
  EXPECT_EQ(vars.Get("$SRV$"), "TRUE");
  EXPECT_EQ(vars.Get("ANON"), "IUSR");
  EXPECT_EQ(probe.iisHostAsked, "web01");
  // The TRUE flag makes code 2 use its all-users id 46.
  EXPECT_EQ(vars.Get("DOCS"), "C:\\users\\Public\\Documents\\");
  // The OS command's TRUE flag gives the name and FALSE the service pack level, here 2008 and 1
  // for 6.0 SP1 with the server flag.
  EXPECT_EQ(vars.Get("OSNAME"), "2008");
  EXPECT_EQ(vars.Get("SPLEVEL"), "1");
}

TEST_F(SystemCommandsTest, CodeThatIsNoNumberIsARunTimeError) {
  for (const char* name : {"Get System Settings", "Get Folder Location"}) {
    // The session is shared across loop iterations, so the exit code is reset before each run.
    session.exitCode = 0;
    Run({{name, {"OUT", "eighteen"}}, {"Set Variable", {"AFTER", "reached"}}});
    // A code that is not a number ends the run with exit code 11, and the following Set Variable
    // is never reached.
    EXPECT_EQ(session.exitCode, 11) << name;
    EXPECT_EQ(vars.Get("AFTER"), "") << name;
  }
}

}  // namespace
}  // namespace qm
