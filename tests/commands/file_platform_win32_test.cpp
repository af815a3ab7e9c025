// The Win32 side of the file, registry and INI commands under Wine: the registry's
// two views in a 64-bit prefix, private-profile files, volumes, version resources
// and text in UTF-16.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "commands/file_commands.h"
#include "commands/file_platform.h"
#include "commands/registry_platform.h"
#include "commands/registry_text.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace qm {
namespace {

// Used under both HKCU and HKLM, in both registry views.
constexpr const char* kKey = "Software\\QuillmereFileCommandsTest";

class RegistryViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two views only differ for a WOW64 process. Clean runs first so keys left behind by an
    // earlier run do not skew results.
    if (!win32::IsWow64Process()) GTEST_SKIP() << "needs a 64-bit prefix";
    Clean();
  }
  void TearDown() override { Clean(); }

  // Deepest sub-keys go first because RegDeleteKeyEx cannot delete a key that still has sub-keys.
  // Failures are ignored, since most keys will not exist.
  static void Clean() {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      for (const char* sub : {"\\Sub\\Deeper", "\\Sub", ""})
        ::RegDeleteKeyExA(HKEY_CURRENT_USER, (std::string(kKey) + sub).c_str(), view, 0);
      ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\Sub").c_str(), view, 0);
      ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kKey, view, 0);
    }
  }

  static void Put(HKEY root, const std::string& key, REGSAM view, const char* name, DWORD type, const void* data,
                  DWORD size) {
    win32::RegKey k;
    // ASSERT in this void helper returns only from Put, so the calling test goes on unless it
    // checks for fatal failures.
    ASSERT_EQ(k.Create(root, key.c_str(), KEY_WRITE | view), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(k.get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }

  static bool KeyExists(HKEY root, const std::string& key, REGSAM view) {
    win32::RegKey k;
    return k.Open(root, key.c_str(), KEY_READ | view) == ERROR_SUCCESS;
  }

  RegistryPlatform& registry = SystemRegistryPlatform();
};

TEST_F(RegistryViewsTest, ValuesOfEveryTypeInBothViews) {
  // Sizes count the terminating NUL: "32-bit" is 6 bytes plus 1. "one\0two\0" is 9 bytes, ending
  // in the double NUL a multi-string needs.
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "Where", REG_SZ, "32-bit", 7);
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, "Where", REG_SZ, "64-bit", 7);
  DWORD number = 0xFFFFFFFF;
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "Number", REG_DWORD, &number, 4);
  const unsigned char bytes[] = {1, 171, 255};
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "Bytes", REG_BINARY, bytes, 3);
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "List", REG_MULTI_SZ, "one\0two\0", 9);
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9);
  unsigned long long quad = 5;
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "Quad", REG_QWORD, &quad, 8);
  Put(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, "None", REG_NONE, "", 0);

  struct Case {
    const char* name;
    const char* mode;
    std::string text;
  };
  // The DWORD reads as unsigned. Binary data becomes upper-case hex pairs, a multi-string is
  // joined with $NEWLINE$, and REG_EXPAND_SZ is not expanded. Number exists only in the 32-bit
  // view, so x64 finds no value.
  const Case cases[] = {
      {"Where", "Win32", "32-bit"},    {"Where", "x64", "64-bit"},          {"Number", "Win32", "4294967295"},
      {"Bytes", "Win32", "01ABFF"},    {"List", "Win32", "one$NEWLINE$two"}, {"Expand", "Win32", "%TEMP%\\x"},
      {"Quad", "Win32", "UNKNOWN$TYPE"}, {"None", "Win32", "UNKNOWN$TYPE"},  {"Missing", "Win32", "NO$VALUE"},
      {"Number", "x64", "NO$VALUE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegistryValueText(registry.Read(RegistryRoot::LocalMachine, kKey, c.name, c.mode)), c.text)
        << c.name << " in " << c.mode;
  EXPECT_EQ(RegistryValueText(registry.Read(RegistryRoot::LocalMachine, "Software\\NoSuchKeyAnywhere", "x", "x64")),
            "NO$KEY");
}

TEST_F(RegistryViewsTest, KeysWithSubKeysAreDeletedInTheirOwnView) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
    Put(HKEY_LOCAL_MACHINE, std::string(kKey) + "\\Sub", view, "v", REG_SZ, "x", 2);
  // Deleting in the x64 view removes that view's tree only; the 32-bit Sub survives until the
  // Win32 delete.
  registry.DeleteKeyTree(RegistryRoot::LocalMachine, kKey, "x64");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kKey) + "\\Sub", KEY_WOW64_32KEY));
  registry.DeleteKeyTree(RegistryRoot::LocalMachine, kKey, "Win32");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY));

  Put(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", KEY_WOW64_32KEY, "v", REG_SZ, "x", 2);
  Put(HKEY_CURRENT_USER, kKey, KEY_WOW64_32KEY, "Keep", REG_SZ, "x", 2);
  Put(HKEY_CURRENT_USER, kKey, KEY_WOW64_32KEY, "Drop", REG_SZ, "x", 2);
  // DeleteValue removes one value and leaves its neighbour.
  registry.DeleteValue(RegistryRoot::CurrentUser, kKey, "Drop", "Win32");
  EXPECT_EQ(RegistryValueText(registry.Read(RegistryRoot::CurrentUser, kKey, "Drop", "Win32")), "NO$VALUE");
  EXPECT_EQ(RegistryValueText(registry.Read(RegistryRoot::CurrentUser, kKey, "Keep", "Win32")), "x");
  registry.DeleteKeyTree(RegistryRoot::CurrentUser, kKey, "Win32");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey, 0));
}

class FilePlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "qm-file-platform-" + std::to_string(::GetCurrentProcessId()) + "\\";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + name, std::ios::binary) << bytes;
  }

  std::string folder_;
  FilePlatform& files = SystemFilePlatform();
};

TEST_F(FilePlatformTest, IniValuesVolumesAndVersions) {
  Write("app.ini", "[Main]\r\nPath=C:\\Program Files\\App\r\n");
  EXPECT_EQ(files.IniValue(folder_ + "app.ini", "Main", "Path"), "C:\\Program Files\\App");
  EXPECT_EQ(files.IniValue(folder_ + "app.ini", "Main", "Other"), "");
  EXPECT_EQ(files.IniValue(folder_ + "missing.ini", "Main", "Path"), "");

  // Climbs from a path that does not exist yet to folder_, returned without its trailing
  // backslash.
  std::string deepest = DeepestExistingFolder(files, folder_ + "not\\yet\\made\\");
  EXPECT_EQ(deepest, folder_.substr(0, folder_.size() - 1));
  std::optional<DiskSpace> space = files.Space(deepest);
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->freeToCaller, space->total);
  // A share nobody serves: nothing of it exists, and the walk stops at its root.
  EXPECT_EQ(DeepestExistingFolder(files, "\\\\127.0.0.1\\qm-no-share\\folder\\"), "");

  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  std::optional<FileVersion> version = files.Version(std::string(system) + "\\kernel32.dll");
  ASSERT_TRUE(version);
  EXPECT_GT((*version)[0], 0u);
  EXPECT_FALSE(files.Version(folder_ + "app.ini"));
}

TEST_F(FilePlatformTest, WholeFilesAndEntries) {
  Write("text.txt", "abc");
  std::filesystem::create_directories(folder_ + "sub");
  std::string data;
  EXPECT_EQ(files.ReadWhole(folder_ + "text.txt", 10, data), WholeFile::Read);
  EXPECT_EQ(data, "abc");
  // The second argument is a size limit: the 3-byte file fails with a limit of 2. A folder counts
  // as unreadable, not missing.
  EXPECT_EQ(files.ReadWhole(folder_ + "text.txt", 2, data), WholeFile::TooLarge);
  EXPECT_EQ(files.ReadWhole(folder_ + "none.txt", 10, data), WholeFile::Missing);
  EXPECT_EQ(files.ReadWhole(folder_ + "sub", 10, data), WholeFile::Unreadable);
  {
    // Share mode 0 holds the file exclusively until the handle closes at the end of this block,
    // which lets CopyToNew read it afterwards.
    win32::UniqueHandle locked(::CreateFileA((folder_ + "text.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(locked);
    EXPECT_EQ(files.ReadWhole(folder_ + "text.txt", 10, data), WholeFile::Unreadable);
    EXPECT_FALSE(files.OpenRead(folder_ + "text.txt"));
  }
  EXPECT_TRUE(files.CopyToNew(folder_ + "text.txt", folder_ + "copy.txt"));
  // CopyToNew fails when the target already exists.
  EXPECT_FALSE(files.CopyToNew(folder_ + "text.txt", folder_ + "copy.txt"));

  std::vector<FolderEntry> entries = files.Entries(folder_, "*.*");
  // The three entries are text.txt, copy.txt and sub. No "." or ".." entries are returned.
  ASSERT_EQ(entries.size(), 3u);
  for (const FolderEntry& entry : entries) {
    EXPECT_EQ(entry.folder, entry.name == "sub") << entry.name;
    EXPECT_FALSE(entry.link) << entry.name;
  }
  EXPECT_EQ(files.Entries(folder_, "*.none").size(), 0u);
  // é keeps its single byte, while a character with no single-byte form becomes '?'.
  EXPECT_EQ(files.FromUtf16(u"caf\u00e9 \u263a"), "caf\xe9 ?");
}

}  // namespace
}  // namespace qm
