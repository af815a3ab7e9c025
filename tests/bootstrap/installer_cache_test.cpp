// The installer cache under Windows: where its base lies, what the end of a run
// writes into it, and what the bootstrap reads back.
#include "bootstrap/installer_cache.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "bootstrap/engine_services.h"
#include "commands/component_data.h"
#include "script/script_loader.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "script_text.h"

namespace qm {
namespace {

using testing::TestScript;

constexpr const char* kProduct = "{7E570000-0000-4000-8000-00000000CAC4}";

std::string TempFolder(const std::string& name) {
  char buffer[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, buffer);
  std::string folder = std::string(buffer) + name + "\\";
  win32::DeleteTree(folder);
  win32::ForceDirectories(folder);
  return folder;
}

std::string ShellFolder(int csidl) {
  char buffer[MAX_PATH] = {};
  ::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return WithTrailingBackslash(buffer);
}

bool IsHidden(const std::string& path) {
  DWORD a = ::GetFileAttributesA(WithoutTrailingBackslash(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
}

void WriteFile(const std::string& path, const std::string& text) { ASSERT_TRUE(win32::WriteWholeFile(path, text)); }

// The product's registered cache folder under HKEY_CURRENT_USER, removed again when
// the test ends.
class RegisteredCache {
 public:
  explicit RegisteredCache(const std::string& folder) {
    win32::RegKey key;
    key.Create(HKEY_CURRENT_USER, (std::string(kIdentCacheKey) + kProduct).c_str(), KEY_SET_VALUE);
    ::RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>(folder.size() + 1));
  }
  ~RegisteredCache() { ::RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kIdentCacheKey) + kProduct).c_str()); }
};

TEST(InstallerCacheTest, CacheBase) {
  std::string registered = TempFolder("qm-cache-registered");
  ::CreateDirectoryA((registered + "{REV}").c_str(), nullptr);
  struct Case {
    const char* what;
    std::string override;
    std::string registry;  // registered cache folder, or empty for none
    bool allUsers;
    std::string expected;
  } cases[] = {
      {"override without backslash", "D:\\Caches", registered + "{REV}", true, "D:\\Caches\\"},
      {"override with backslash", "D:\\Caches\\", "", false, "D:\\Caches\\"},
      {"registered folder of this revision", "", registered + "{REV}\\", true, registered},
      {"registered folder without backslash", "", registered + "{REV}", false, registered},
      {"registered folder of another revision", "", registered + "{OTHER}", true, ShellFolder(CSIDL_COMMON_APPDATA)},
      {"nothing registered, all users", "", "", true, ShellFolder(CSIDL_COMMON_APPDATA)},
      {"nothing registered, this user", "", "", false, ShellFolder(CSIDL_LOCAL_APPDATA)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVariableManager vars;
    vars.Put("OVERRIDECACHE", c.override);
    std::optional<RegisteredCache> entry;
    if (!c.registry.empty()) entry.emplace(c.registry);
    EXPECT_EQ(CacheBase(vars, kProduct, "{REV}", c.allUsers), c.expected);
  }
  win32::DeleteTree(registered);
}

TEST(InstallerCacheTest, CacheFolderAndDataFilePlace) {
  EXPECT_EQ(InstallerCacheFolder("C:\\Base\\", "{R}"), "C:\\Base\\{R}\\");
  EXPECT_EQ(InstallerCacheFolder("C:\\Base", "{R}"), "C:\\Base\\{R}\\");
  EXPECT_EQ(InstallerCacheFolder("C:\\Base\\", ""), "") << "the shared base is no product's cache";
  EXPECT_EQ(InstallerCacheFolder("", "{R}"), "");
  EXPECT_EQ(DataFilePath("C:\\Base\\{R}\\", "C:\\Temp\\zyr1\\MySetup.msi"), "C:\\Base\\{R}\\MySetup.dat");
}

TEST(InstallerCacheTest, PruneCachedSourcesKeepsOnlyOffline) {
  std::string cache = TempFolder("qm-cache-prune");
  for (const char* folder : {"OFFLINE\\7C567D2E", "Online\\deep\\er", "offline2", "Other"})
    win32::ForceDirectories(cache + folder);
  WriteFile(cache + "OFFLINE\\7C567D2E\\a.bin", "a");
  WriteFile(cache + "Online\\deep\\er\\b.bin", "b");
  WriteFile(cache + "setup.dat", "data");
  ::SetFileAttributesA((cache + "Online\\deep\\er\\b.bin").c_str(), FILE_ATTRIBUTE_READONLY);
  PruneCachedSources(cache);
  EXPECT_TRUE(win32::FileExists(cache + "OFFLINE\\7C567D2E\\a.bin"));
  EXPECT_TRUE(win32::FileExists(cache + "setup.dat"));
  for (const char* gone : {"Online", "offline2", "Other"}) EXPECT_FALSE(win32::PathExists(cache + gone)) << gone;
  PruneCachedSources(cache + "missing\\");  // nothing to do, nothing fails
  win32::DeleteTree(cache);
}

// The end of a run and the bootstrap's reading, through the engine's services.
class EngineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = TempFolder("qm-cache-services");
    session.msiPath = "C:\\Temp\\zyr1\\setup.msi";
    Make(1);
  }
  void TearDown() override { win32::DeleteTree(base); }

  void Make(int layout) {
    TestScript source;
    source.layout = layout;
    script = ParseScript(source.Text());
    vars.Clear();
    vars.Put("OVERRIDECACHE", base);
    vars.Put("REVISIONCODE", source.revisionCode);
    vars.Put("ALLUSERS", "TRUE");
    vars.Put("KUVO_COMPRESS_INSTALLER_CACHE", "TRUE");
    interpreter.reset();
    services.emplace(vars, session, store);
    interpreter.emplace(script, vars, session, host, *services, CommandTable());
    services->Attach(*interpreter);
    store.Initialise({});
    store.Define("Program", true, "");
    cache = base + source.revisionCode + "\\";
    data = cache + "setup.dat";
  }

  ComponentData Written() {
    auto text = win32::ReadWholeFile(data);
    return text ? ParseComponentData(*text) : ComponentData{};
  }

  std::string base, cache, data;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  EngineHost host;
  TComponentStore store;
  std::optional<EngineServices> services;
  std::optional<Interpreter> interpreter;
};

TEST_F(EngineServicesTest, EndOfRun) {
  ComponentData installed;
  installed.lists[ComponentData::kComponents] = {"Installed"};
  installed.lists[ComponentData::kStates] = {"TRUE"};
  installed.folders = {"C:\\Old\\", "TRUE", "Old"};
  std::string installedText = FormatComponentData(installed);

  struct Case {
    const char* what;
    bool persist;
    bool cacheWritten;
    bool cacheRemoved;
    bool existingFile;
    bool folderExists;
    const char* firstComponent;  // of the file afterwards; nullptr: no file
    bool hidden;
  } cases[] = {
      {"nothing persisted", false, false, false, false, true, nullptr, true},
      {"first write creates the folder", true, false, false, false, false, "KUVO-PREDEF-COMPONENT", false},
      {"keeping mode keeps the installed lists", true, false, false, true, true, "Installed", true},
      {"after the cache was written in full", true, true, false, true, true, "KUVO-PREDEF-COMPONENT", true},
      {"after the cache was removed", true, false, true, false, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win32::DeleteTree(cache);
    if (c.folderExists) win32::ForceDirectories(cache);
    if (c.existingFile) WriteFile(data, installedText);
    interpreter->persistedVariables.clear();
    if (c.persist) interpreter->persistedVariables = {"COLOR"};
    vars.Put("COLOR", "blue");
    vars.Put("TARGETDIR", "C:\\New\\");
    session.cacheWritten = c.cacheWritten;
    session.cacheRemoved = c.cacheRemoved;
    services->FinishRun();
    EXPECT_EQ(IsHidden(cache), c.hidden);
    if (!c.firstComponent) {
      EXPECT_EQ(win32::FileExists(data), c.existingFile);
      continue;
    }
    ComponentData written = Written();
    ASSERT_EQ(written.listsRead, 6u);
    EXPECT_EQ(written.lists[ComponentData::kComponents].front(), c.firstComponent);
    EXPECT_EQ(written.folders.front(), "C:\\New\\");
    EXPECT_EQ(written.settings.front(), (std::pair<std::string, std::string>{"COLOR", "blue"}));
    EXPECT_FALSE(win32::PathExists(data + ".dat")) << "the temporary file was left behind";
  }
}

TEST_F(EngineServicesTest, LayoutThreeUsesTheRevisionItPatched) {
  Make(3);
  interpreter->persistedVariables = {"COLOR"};
  services->FinishRun();
  EXPECT_FALSE(win32::FileExists(base + "setup.dat")) << "written into the cache base";
  EXPECT_FALSE(IsHidden(base));
  EXPECT_EQ(services->CacheFolder(), "");

  interpreter->installedRevisionCode = "{INSTALLED}";
  services->FinishRun();
  EXPECT_TRUE(win32::FileExists(base + "{INSTALLED}\\setup.dat"));
}

TEST_F(EngineServicesTest, BootstrapReadsTheDataFileAndTheCacheLists) {
  ComponentData saved;
  saved.lists[ComponentData::kComponents] = {"Saved"};
  saved.lists[ComponentData::kStates] = {"TRUE"};
  saved.folders = {"C:\\Saved\\", "FALSE", "Saved Menu"};
  saved.sourceFolder = "";
  saved.settings = {{"COLOR", "green"}, {"KUVO64WOW", "x64"}};
  win32::ForceDirectories(cache);
  WriteFile(data, FormatComponentData(saved));
  WriteFile(cache + "setup.lnk", "C:\\a.lnk|7|C:\\a.exe\r\nC:\\b.lnk|X|C:\\b.exe\r\n");

  services->LoadDataFile(data);
  services->LoadCacheLists(cache + "setup");
  EXPECT_EQ(store.Names(), std::vector<std::string>{"Saved"});
  EXPECT_EQ(vars.Get("COLOR"), "green");
  EXPECT_EQ(vars.Get("STARTMENU"), "Saved Menu");
  EXPECT_EQ(interpreter->bitnessMode, "x64");
  EXPECT_EQ(interpreter->persistedVariables, std::vector<std::string>{"COLOR"});
  EXPECT_EQ(services->Lists().previousPins.size(), 2u);
  EXPECT_TRUE(services->Lists().parameters.empty());

  // A data file another process holds open cannot be read: the run goes on with
  // what it has.
  win32::UniqueHandle locked(::CreateFileA(data.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(locked);
  store.Initialise({});
  EXPECT_NO_THROW(services->LoadDataFile(data));
  EXPECT_EQ(store.Names(), std::vector<std::string>{"KUVO-PREDEF-COMPONENT"});
}

TEST_F(EngineServicesTest, PredefinedComponentAndDiskSpace) {
  TestScript source;
  source.components = {"Program", "300", "Tools", "50"};
  script = ParseScript(source.Text());
  interpreter.emplace(script, vars, session, host, *services, CommandTable());
  services->Attach(*interpreter);
  EXPECT_EQ(store.Names(), std::vector<std::string>{"KUVO-PREDEF-COMPONENT"});
  store.Define("Program", true, "");
  store.Define("Tools", false, "");
  store.Delete("KUVO-PREDEF-COMPONENT");
  EXPECT_EQ(store.Size("Program"), 300);
  // The bootstrap runs again when the script moves the cache: what the script has
  // defined stays, and the predefined component is back.
  services->DefinePredefinedComponent();
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"KUVO-PREDEF-COMPONENT", "Program", "Tools"}));
  EXPECT_TRUE(store.IsSelected("KUVO-PREDEF-COMPONENT"));
  services->AddSelectedComponentSizes();
  EXPECT_EQ(store.DiskSpaceTotal(), 300);
  services->ResetDiskSpace();
  EXPECT_EQ(store.DiskSpaceTotal(), 0);
}

}  // namespace
}  // namespace qm
