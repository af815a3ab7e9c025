// The closing step of Apply Changes against an in-memory machine: what the
// installer cache holds after an install, what the registrations say and under
// which root, what a removal takes away (and what it must never take), and the
// version numbers of the entry.
#include "bootstrap/installer_cache_close.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "script/compiled_script.h"
#include "script/session.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm {
namespace {

using Root = EntryRegistry::Root;

class FakeClosing : public CacheClosingPlatform {
 public:
  // --- State ----------------------------------------------------------------------
  std::map<std::string, std::map<std::string, std::string>> keys;  // "M|KEY" upper-cased -> name -> value
  std::map<std::string, std::string> files;                         // upper-cased path -> content
  std::set<std::string> folders;                                    // upper-cased, without trailing backslash
  std::set<std::string> inUse;                                      // upper-cased paths that cannot be deleted
  std::vector<std::string> deletedTrees, atRestart, copied, calls;
  bool nineX = false;
  int major = 6;
  bool native = true;

  static std::string K(const std::string& s) { return ToUpper(WithoutTrailingBackslash(s)); }
  static std::string KeyName(Root root, const std::string& key) {
    return std::string(root == Root::LocalMachine ? "M|" : "U|") + ToUpper(key);
  }
  std::string Value(Root root, const std::string& key, const std::string& name) {
    auto k = keys.find(KeyName(root, key));
    if (k == keys.end()) return "<no key>";
    auto v = k->second.find(name);
    return v == k->second.end() ? "<no value>" : v->second;
  }
  bool HasKey(Root root, const std::string& key) { return keys.count(KeyName(root, key)) > 0; }

  // --- EntryRegistry ----------------------------------------------------------------
  bool WriteString(Root root, const std::string& key, const std::string& name, const std::string& value) override {
    keys[KeyName(root, key)][name] = value;
    return true;
  }
  bool WriteDword(Root root, const std::string& key, const std::string& name, uint32_t value) override {
    keys[KeyName(root, key)][name] = "dword:" + std::to_string(value);
    return true;
  }
  void DeleteKeyTree(Root root, const std::string& key) override {
    std::string name = KeyName(root, key);
    calls.push_back("delete key " + name);
    for (auto it = keys.begin(); it != keys.end();)
      it = it->first == name || it->first.rfind(name + "\\", 0) == 0 ? keys.erase(it) : std::next(it);
  }

  void DeleteKeyIfEmpty(Root root, const std::string& key) override {
    std::string name = KeyName(root, key);
    calls.push_back("delete empty key " + name);
    for (const auto& [k, values] : keys)
      if ((k == name && !values.empty()) || k.rfind(name + "\\", 0) == 0) return;
    keys.erase(name);
  }

  // --- Files ------------------------------------------------------------------------
  std::string CacheBase(bool allUsers) override { return allUsers ? "C:\\ProgramData\\" : "C:\\Users\\me\\AppData\\"; }
  bool FolderExists(const std::string& folder) override { return folders.count(K(folder)) > 0; }
  bool FileExists(const std::string& path) override { return files.count(K(path)) > 0; }
  bool CreateFolder(const std::string& folder) override {
    folders.insert(K(folder));
    return true;
  }
  void ApplyCompression(const std::string&, bool) override {}
  void RemoveEmptyFolder(const std::string& folder) override {
    if (EntriesBelow(folder).empty()) folders.erase(K(folder));
  }
  void CopyOver(const std::string& from, const std::string& to) override {
    copied.push_back(ExtractFileName(to));
    files[K(to)] = files[K(from)];
  }
  bool WriteTextFile(const std::string& path, const std::string& text) override {
    files[K(path)] = text;
    return true;
  }
  void RemoveFile(const std::string& path) override {
    if (!inUse.count(K(path))) files.erase(K(path));
  }
  void DeleteTree(const std::string& folder) override {
    deletedTrees.push_back(folder);
    std::string prefix = K(folder) + "\\";
    bool left = false;
    for (auto it = files.begin(); it != files.end();) {
      bool below = it->first.rfind(prefix, 0) == 0;
      left = left || (below && inUse.count(it->first));
      it = below && !inUse.count(it->first) ? files.erase(it) : std::next(it);
    }
    if (!left) folders.erase(K(folder));
  }
  bool RenameFolder(const std::string& from, const std::string& to) override {
    std::string prefix = K(from) + "\\";
    std::map<std::string, std::string> moved;
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(prefix, 0) != 0) {
        ++it;
        continue;
      }
      moved[K(to) + "\\" + it->first.substr(prefix.size())] = it->second;
      it = files.erase(it);
    }
    files.insert(moved.begin(), moved.end());
    folders.erase(K(from));
    folders.insert(K(to));
    return true;
  }
  std::vector<std::string> EntriesBelow(const std::string& folder) override {
    std::vector<std::string> entries;
    std::string prefix = K(folder) + "\\";
    for (const auto& [path, content] : files)
      if (path.rfind(prefix, 0) == 0) entries.push_back(path);
    return entries;
  }
  void DeleteAtRestart(const std::string& path) override { atRestart.push_back(K(path)); }
  bool Windows9x() override { return nineX; }
  int MajorVersion() override { return major; }

  // --- The run ----------------------------------------------------------------------
  void WriteDataFile(const std::string& path) override { files[K(path)] = "data"; }
  std::vector<std::string> ParameterList() override { return {"P1=a"}; }
  std::vector<std::string> ShortcutList() override { return {"C:\\Menu\\App.lnk|7|C:\\App\\app.exe"}; }
  void PinShortcuts() override { calls.push_back("pin"); }
  void FlushNativeLogs() override { calls.push_back("flush"); }
  bool InstalledNatively() override { return native; }
  void KeepNativeLogs() override { calls.push_back("keep logs"); }
  void RestoreNativeLogs() override { calls.push_back("restore logs"); }
  void WriteTags() override { calls.push_back("write tags"); }
  void RemoveTags() override { calls.push_back("remove tags"); }
};

const std::string kProduct = "{11111111-2222-3333-4444-555555555555}";
const std::string kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const std::string kCacheFolder = "C:\\ProgramData\\" + kRevision + "\\";
const std::string kEntry = std::string(kUninstallKeyBase) + "My App 2";
const std::string kCodeEntry = std::string(kUninstallKeyBase) + kProduct;
const std::string kRegistration = "SOFTWARE\\Tavroluna\\Quillmere\\Ident.Cache\\" + kProduct;

class InstallerCacheCloseTest : public ::testing::Test {
 protected:
  InstallerCacheCloseTest() {
    vars.Put("PRODUCTCODE", kProduct);
    vars.Put("REVISIONCODE", kRevision);
    vars.Put("TITLE", "My App 2");
    vars.Put("ALLUSERS", "TRUE");
    vars.Put("TARGETDIR", "C:\\Program Files\\My App\\");
    vars.Put("LANGUAGE", "German");
    vars.Put("MODIFY", "FALSE");
    session.programPath = "D:\\Downloads\\My Setup\\setup.exe";
    session.programFolder = "D:\\Downloads\\My Setup\\";
    session.baseName = "setup";
    for (const char* name : {"setup.exe", "setup.res", "zyr.lib", "setup.msi"})
      platform.files[FakeClosing::K(session.programFolder + name)] = name;
    script.publisher = "Vendor";
    script.contact = "help@vendor.example";
    script.helpLink = "https://vendor.example/help";
    script.updateLink = "https://vendor.example/updates";
    script.comments = "Comments";
    script.version = "5.2.1";
  }

  void Close(bool install, bool uninstall, bool native = true) {
    CloseApplyChanges(vars, session, script, platform, CloseRequest{install, uninstall, native, {}});
  }

  TVariableManager vars;
  Session session;
  CompiledScript script;
  FakeClosing platform;
};

TEST_F(InstallerCacheCloseTest, AnInstallCachesTheSetupAndRegistersTheProduct) {
  Close(true, false);
  for (const char* name : {"setup.exe", "setup.msi", "setup.res", "zyr.lib"})
    EXPECT_TRUE(platform.FileExists(kCacheFolder + name)) << name;
  EXPECT_FALSE(platform.FileExists(kCacheFolder + "setup.bmp")) << "a missing picture is simply not copied";
  EXPECT_EQ(platform.files[FakeClosing::K(kCacheFolder + "setup.dat")], "data");
  EXPECT_EQ(platform.files[FakeClosing::K(kCacheFolder + "setup.par")], "P1=a\r\n");
  EXPECT_EQ(platform.files[FakeClosing::K(kCacheFolder + "setup.lan")], "German\r\n");
  EXPECT_EQ(platform.files[FakeClosing::K(kCacheFolder + "instance.dat")], kProduct + "\r\n" + kRevision + "\r\nMy App 2\r\n");
  EXPECT_TRUE(session.cacheWritten);
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"pin", "flush", "write tags"}));

  std::string program = kCacheFolder + "setup.exe";
  struct Expected {
    const char* name;
    std::string value;
  };
  for (const Expected& e : std::vector<Expected>{
           {"DisplayIcon", program},
           {"DisplayName", "My App 2"},
           {"UninstallString", "\"" + program + "\" REMOVE=TRUE MODIFY=FALSE"},
           {"ModifyPath", "\"" + program + "\""},
           {"Publisher", "Vendor"},
           {"Contact", "help@vendor.example"},
           {"HelpLink", "https://vendor.example/help"},
           {"URLUpdateInfo", "https://vendor.example/updates"},
           {"Comments", "Comments"},
           {"DisplayVersion", "5.2.1"},
           {"VersionMajor", "dword:5"},
           {"VersionMinor", "dword:2"},
           {"InstallLocation", "C:\\Program Files\\My App\\"},
       })
    EXPECT_EQ(platform.Value(Root::LocalMachine, kEntry, e.name), e.value) << e.name;
  EXPECT_EQ(platform.Value(Root::LocalMachine, kCodeEntry, "UninstallString"), "\"" + program + "\"");
  EXPECT_EQ(platform.Value(Root::LocalMachine, kRegistration, ""), kCacheFolder);
  EXPECT_EQ(platform.Value(Root::LocalMachine, kRegistration, "VersionMinor"), "dword:2");
  EXPECT_FALSE(platform.HasKey(Root::CurrentUser, kEntry));
}

TEST_F(InstallerCacheCloseTest, TheRootFollowsAllUsersAndTheSystem) {
  struct Case {
    const char* allUsers;
    bool nineX;
    int major;
    Root root;
    bool codeEntry;
  };
  for (const Case& c : {Case{"TRUE", false, 6, Root::LocalMachine, true}, Case{"FALSE", false, 6, Root::CurrentUser, true},
                        Case{"FALSE", true, 4, Root::LocalMachine, false}, Case{"true", false, 5, Root::LocalMachine, true},
                        Case{"FALSE", false, 4, Root::CurrentUser, false}}) {
    platform.keys.clear();
    vars.Put("ALLUSERS", c.allUsers);
    platform.nineX = c.nineX;
    platform.major = c.major;
    Close(true, false);
    Root other = c.root == Root::LocalMachine ? Root::CurrentUser : Root::LocalMachine;
    EXPECT_TRUE(platform.HasKey(c.root, kEntry)) << c.allUsers << c.nineX;
    EXPECT_FALSE(platform.HasKey(other, kEntry)) << c.allUsers << c.nineX;
    EXPECT_EQ(platform.HasKey(c.root, kCodeEntry), c.codeEntry) << c.major;
  }
}

TEST_F(InstallerCacheCloseTest, VersionParts) {
  struct Case {
    const char* text;
    uint32_t major, minor;
  };
  for (const Case& c : {Case{"5.2.1", 5, 2}, Case{"7", 7, 0}, Case{"", 0, 0}, Case{"1.x", 1, 0}, Case{"v2.1", 0, 1},
                        Case{"10.20", 10, 20}, Case{"3..4", 3, 0}}) {
    VersionPartResult major = VersionPart(c.text);
    EXPECT_EQ(major.number, c.major) << c.text;
    EXPECT_EQ(VersionPart(major.rest).number, c.minor) << c.text;
  }
}

TEST_F(InstallerCacheCloseTest, ARemovalTakesTheCacheAndBothRootsRegistrations) {
  Close(true, false);
  vars.Put("ALLUSERS", "FALSE");
  Close(true, false);  // the same product registered for the user too
  vars.Put("ALLUSERS", "TRUE");
  platform.calls.clear();
  Close(false, true);
  EXPECT_FALSE(platform.FolderExists(kCacheFolder));
  for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
    EXPECT_FALSE(platform.HasKey(root, kEntry));
    EXPECT_FALSE(platform.HasKey(root, kRegistration));
    EXPECT_FALSE(platform.HasKey(root, kCodeEntry)) << "the native install's own entry goes too";
  }
  EXPECT_TRUE(session.cacheRemoved);
  for (Root root : {Root::LocalMachine, Root::CurrentUser})
    for (const char* parent : {"SOFTWARE\\Tavroluna\\Quillmere\\Ident.Cache", "SOFTWARE\\Tavroluna\\Quillmere",
                               "SOFTWARE\\Tavroluna"})
      EXPECT_NE(std::find(platform.calls.begin(), platform.calls.end(),
                          "delete empty key " + FakeClosing::KeyName(root, parent)),
                platform.calls.end())
          << parent << ": the registrations' parents go once empty";
  EXPECT_EQ(std::find(platform.calls.begin(), platform.calls.end(), "delete empty key M|SOFTWARE"), platform.calls.end())
      << "nothing above the engine's own key";
  EXPECT_EQ(platform.calls.front(), "keep logs");
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "restore logs"), 0)
      << "the native engine's own logs go with the product";

  // A Windows Installer product keeps the entry the installer owns.
  platform.native = false;
  Close(true, false, false);
  Close(false, true, false);
  EXPECT_TRUE(platform.HasKey(Root::LocalMachine, kCodeEntry));
  EXPECT_FALSE(platform.HasKey(Root::LocalMachine, kEntry));
}

TEST_F(InstallerCacheCloseTest, KeptLogsComeBackWhenTheyAreAnotherInstallationsOrTheEngineIsOff) {
  struct Case {
    const char* logging;
    bool nativeEngine;
    bool restored;
  };
  for (const Case& c : {Case{"", true, false}, Case{"C:\\Old\\{X}\\{P}", true, true}, Case{"", false, true}}) {
    Close(true, false, c.nativeEngine);
    vars.Put("NATIVE_LOGGING", c.logging);
    platform.calls.clear();
    Close(false, true, c.nativeEngine);
    EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "restore logs"), c.restored ? 1 : 0)
        << c.logging << c.nativeEngine;
  }
}

TEST_F(InstallerCacheCloseTest, SaveDataAndANativeModifyKeepTheCacheButNotTheEntries) {
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{{"SAVEDATA", "true"}, {"MODIFY", "TRUE"}}) {
    vars.Put("SAVEDATA", "FALSE");
    vars.Put("MODIFY", "FALSE");
    Close(true, false);
    vars.Put(name, value);
    Close(false, true);
    EXPECT_TRUE(platform.FolderExists(kCacheFolder)) << name;
    EXPECT_TRUE(platform.FileExists(kCacheFolder + "setup.exe")) << name;
    EXPECT_FALSE(platform.HasKey(Root::LocalMachine, kEntry)) << name;
    EXPECT_FALSE(platform.HasKey(Root::LocalMachine, kRegistration)) << name;
  }
}

TEST_F(InstallerCacheCloseTest, ACacheInUseGoesAtTheNextRestartUnderAFreeName) {
  Close(true, false);
  platform.folders.insert(FakeClosing::K("C:\\ProgramData\\~0"));
  platform.inUse.insert(FakeClosing::K(kCacheFolder + "setup.exe"));
  Close(false, true);
  EXPECT_FALSE(platform.FolderExists(kCacheFolder));
  EXPECT_TRUE(platform.FolderExists("C:\\ProgramData\\~1"));
  EXPECT_EQ(platform.atRestart, (std::vector<std::string>{FakeClosing::K("C:\\ProgramData\\~1\\setup.exe"),
                                                           FakeClosing::K("C:\\ProgramData\\~1")}));
  EXPECT_TRUE(session.cacheRemoved);
}

TEST_F(InstallerCacheCloseTest, NamesThatWouldReachBeyondTheProductAreSkipped) {
  struct Case {
    const char* variable;
    const char* value;
  };
  for (const Case& c : {Case{"TITLE", ""}, Case{"TITLE", "  "}, Case{"TITLE", "A\\B"}, Case{"PRODUCTCODE", ""},
                        Case{"PRODUCTCODE", "..\\x"}, Case{"REVISIONCODE", ""}, Case{"REVISIONCODE", "..\\.."},
                        Case{"REVISIONCODE", ".."}, Case{"REVISIONCODE", "C:"}}) {
    platform = FakeClosing();
    vars.Put("TITLE", "My App 2");
    vars.Put("PRODUCTCODE", kProduct);
    vars.Put("REVISIONCODE", kRevision);
    vars.Put(c.variable, c.value);
    Close(true, false);
    Close(false, true);
    for (const std::string& call : platform.calls) {
      if (call.rfind("delete key", 0) != 0) continue;
      std::string key = call.substr(13);
      EXPECT_NE(key, ToUpper(WithoutTrailingBackslash(kUninstallKeyBase))) << c.variable << "=" << c.value;
      EXPECT_NE(key, ToUpper(kUninstallKeyBase)) << c.variable << "=" << c.value;
      EXPECT_NE(key, ToUpper("SOFTWARE\\Tavroluna\\Quillmere\\Ident.Cache\\")) << c.variable << "=" << c.value;
      EXPECT_EQ(key.find(".."), std::string::npos) << c.variable << "=" << c.value;
    }
    for (const std::string& tree : platform.deletedTrees) {
      EXPECT_TRUE(StartsWithNoCase(tree, "C:\\ProgramData\\{")) << c.variable << "=" << c.value << ": " << tree;
      EXPECT_EQ(tree.find(".."), std::string::npos) << tree;
    }
    for (const auto& [path, content] : platform.files) {
      if (StartsWithNoCase(path, "D:\\DOWNLOADS")) continue;
      EXPECT_TRUE(StartsWithNoCase(path, "C:\\ProgramData\\" + kRevision) && path.find("..") == std::string::npos)
          << c.variable << "=" << c.value << ": " << path;
    }
  }
}

TEST_F(InstallerCacheCloseTest, ReapplyFolderAndLayoutTwoMarker) {
  script.layout = 2;
  Close(false, false, false);
  EXPECT_TRUE(platform.FolderExists(kCacheFolder + "__ad")) << "a re-apply through the installer";
  EXPECT_TRUE(platform.FileExists(kCacheFolder + kProduct)) << "the sources marker of a layout-2 setup";
  EXPECT_TRUE(platform.HasKey(Root::LocalMachine, kEntry)) << "a re-apply registers too";
  Close(true, false, false);
  EXPECT_FALSE(platform.FolderExists(kCacheFolder + "__ad"));
  Close(false, true, false);
  EXPECT_FALSE(platform.FileExists(kCacheFolder + kProduct));
}

TEST_F(InstallerCacheCloseTest, AMaintenanceRunFromTheCacheDoesNotCopyOntoItself) {
  Close(true, false);
  session.programPath = kCacheFolder + "setup.exe";
  session.programFolder = kCacheFolder;
  platform.copied.clear();
  vars.Put("LANGUAGE", "");
  Close(true, false);
  EXPECT_TRUE(platform.copied.empty());
  EXPECT_FALSE(platform.FileExists(kCacheFolder + "setup.lan")) << "no language: no language file";
}

}  // namespace
}  // namespace qm
