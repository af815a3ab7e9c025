// The shell integration over the real system (Windows build, under Wine in a
// 64-bit prefix): Media Center keys in the view of the bitness mode, tag files
// written and removed, a shortcut's extras stamped (the run-as flag reaches the
// saved file), System Restore's failure path, and the Games Explorer library
// called on its worker.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "script/text.h"
#include "ui/mainwindow/main_window.h"
#include "system/games_explorer_win32.h"
#include "system/helper_libraries_win32.h"
#include "system/media_center_win32.h"
#include "system/pinning_win32.h"
#include "system/shortcut_extras_win32.h"
#include "system/software_tags_win32.h"
#include "system/system_restore_win32.h"
#include "win32/handles.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"
#include "win32/text.h"

namespace qm {
namespace {

// Each instance gets a folder under the temporary path whose name includes the process identifier,
// so two test processes get different folders. The constructor creates the folder, and the
// destructor removes it with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    // GetTempPathA's result may lack a trailing backslash, so one is ensured before the name is
    // appended. The stored path ends in a backslash, so callers can append file names directly.
    path_ = WithTrailingBackslash(temp) + name + std::to_string(::GetCurrentProcessId()) + "\\";
    win32::ForceDirectories(path_);
  }
  ~TempFolder() { win32::DeleteTree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// True when the HKLM key opens for reading in the given registry view, so a key written to one
// view can be shown absent from the other.
bool KeyInView(const std::string& key, REGSAM view) {
  win32::RegKey handle;
  return handle.Open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ | view) == ERROR_SUCCESS;
}

std::string StringValue(const std::string& key, const char* value, REGSAM view) {
  win32::RegKey handle;
  // Failures return marker texts that no expected value equals, so a missing key or value shows up
  // plainly in the failure message.
  if (handle.Open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ | view) != ERROR_SUCCESS) return "(no key)";
  char data[512] = {};
  // One byte of the zero-filled buffer is held back, so the text stays terminated even when the
  // stored data has no terminating zero.
  DWORD size = sizeof data - 1;
  if (::RegQueryValueExA(handle.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return "(no value)";
  return data;
}

TEST(MediaCenterWin32Test, KeysInTheViewOfTheBitnessMode) {
  // The 32-bit and 64-bit views differ only for a 32-bit process on a 64-bit system. Elsewhere the
  // absence checks below would prove nothing.
  ASSERT_TRUE(win32::IsWow64Process()) << "the test prefix is a 64-bit one";
  Win32MediaCenterRegistry registry;
  struct Case {
    const char* mode;
    REGSAM view;
    REGSAM other;
  } cases[] = {{"Win32", KEY_WOW64_32KEY, KEY_WOW64_64KEY}, {"x64", KEY_WOW64_64KEY, KEY_WOW64_32KEY}};
  for (const Case& c : cases) {
    // Each mode gets its own identifier, so keys left by the first case can't satisfy the checks
    // of the second.
    std::string id = std::string("{QM-TEST-") + c.mode + "}";
    CreateMediaCenterEntry(registry, c.mode, {"C:\\demo.exe", "ctx", "", id, "Demo"});
    EXPECT_TRUE(KeyInView(MediaCenterApplicationKey(id), c.view)) << c.mode;
    EXPECT_FALSE(KeyInView(MediaCenterApplicationKey(id), c.other)) << c.mode;
    EXPECT_EQ(StringValue(MediaCenterStartMenuKey(id), "Run", c.view), "C:\\demo.exe") << c.mode;
    // The entry given here produces no ImageUrl value at all, rather than an empty one.
    EXPECT_EQ(StringValue(MediaCenterStartMenuKey(id), "ImageUrl", c.view), "(no value)") << c.mode;
    // Deletion must remove both the start menu key and the application key from the same view.
    DeleteMediaCenterEntry(registry, c.mode, id);
    EXPECT_FALSE(KeyInView(MediaCenterStartMenuKey(id), c.view)) << c.mode;
    EXPECT_FALSE(KeyInView(MediaCenterApplicationKey(id), c.view)) << c.mode;
  }
}

TEST(SoftwareTagsWin32Test, WrittenAndRemoved) {
  TempFolder target("qm-tags-");
  TempFolder data("qm-tagdata-");
  std::string install = target.path() + "Product";
  // The title holds a non-ASCII byte and a relative path with a backslash, and the company holds
  // an ampersand, so encoding, file naming and escaping are all exercised in one run.
  SoftwareTagValues values{"regid.2012-01.org.qmtest", "Caf\xE9 ..\\Demo", "3.1.4", "Example & Co", false};
  SoftwareTagFolders folders = SoftwareTagFoldersOf(install, data.path(), values.registrationId);
  Win32SoftwareTagFiles files;
  WriteSoftwareTags(values, folders, files);
  // The backslash in the title became an underscore in the file name, while the dots and the blank
  // stay.
  std::string name = "regid.2012-01.org.qmtest_Caf\xE9 .._Demo.swidtag";
  std::optional<std::string> first = win32::ReadWholeFile(folders.installFolder + name);
  std::optional<std::string> second = win32::ReadWholeFile(folders.dataFolder + name);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // The file holds the title re-encoded as UTF-8, with the backslash kept inside the text.
  EXPECT_NE(first->find("<swid:product_title>Caf\xC3\xA9 ..\\Demo</swid:product_title>"), std::string::npos)
      << "UTF-8 in the file";
  EXPECT_NE(first->find("<swid:name>Example &amp; Co</swid:name>"), std::string::npos);
  // The "..\" in the title created no folder beside the install folder.
  EXPECT_FALSE(win32::FolderExists(target.path() + "Demo")) << "the title names no folder";

  // The product's own file in the install folder must survive removal of the tags, and it keeps
  // that folder in place.
  ASSERT_TRUE(win32::WriteWholeFile(folders.installFolder + "program.exe", "MZ"));
  RemoveSoftwareTags(values, folders, files);
  EXPECT_FALSE(win32::FileExists(folders.installFolder + name));
  // The data folder held only the tag, so it is removed once the tag is deleted.
  EXPECT_FALSE(win32::FolderExists(folders.dataFolder)) << "the identifier's folder was empty";
  EXPECT_TRUE(win32::FileExists(folders.installFolder + "program.exe")) << "the product's own files stay";
}

// A shortcut saved through the shell link object.
bool MakeShortcut(const std::string& path, const std::string& target) {
  win32::ComPtr<IShellLinkA> link;
  win32::ComPtr<IPersistFile> file;
  // Returns false when the shell link object or its persistence interface can't be obtained. The
  // path is widened because IPersistFile::Save takes wide text.
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())))
    return false;
  link->SetPath(target.c_str());
  return SUCCEEDED(file->Save(win32::Widen(path).c_str(), TRUE));
}

TEST(ShortcutExtrasWin32Test, ShortcutWithExtrasIsStamped) {
  // COM stays initialised for the scope of this test, which CoCreateInstance in MakeShortcut
  // needs.
  win32::ComScope com;
  TempFolder folder("qm-links-");
  std::string target = folder.path() + "demo.exe";
  ASSERT_TRUE(win32::WriteWholeFile(target, "MZ"));
  TVariableManager vars;
  vars.SetVariable("MENU", folder.path(), "test");
  ShellIntegrationLists lists;
  std::vector<std::string> queued;
  // There are nine parameters in the order Create Shortcut takes them. The working folder's extra
  // "C:\\|TRUE" asks for run-as, which is what makes the saved link gain its run-as flag below.
  std::vector<std::string> parameters = {target + "|TRUE", "Demo", "$MENU$|TRUE", "", "", "C:\\|TRUE",
                                         "|TRUE",          "0|Qm.Demo", "0|7X"};
  // The queue callback receives the folder unexpanded and the name separately. Joining them lets
  // the check below show that no expansion happened here.
  RecordShortcutExtras(vars, parameters, "Demo", true, lists,
                       [&](const std::string& f, const std::string& n) { queued.push_back(f + n); });
  std::string link = folder.path() + "Demo.lnk";
  ASSERT_TRUE(MakeShortcut(link, target));
  // The freshly saved shortcut lacks the run-as bit, so the later check proves that ShellUpdate
  // set it.
  EXPECT_EQ(LinkFileFlags(win32::ReadWholeFile(link).value_or("")).value_or(0) & kLinkRunAsUser, 0u);

  Win32ShellPlatform shell;
  // Pin mode applies the recorded extras to the listed shortcut file on disk.
  ShellUpdate(ShellUpdateMode::Pin, lists.Snapshot(), {link}, {}, shell);
  std::optional<uint32_t> flags = LinkFileFlags(win32::ReadWholeFile(link).value_or(""));
  ASSERT_TRUE(flags) << "still a shortcut file";
  EXPECT_NE(*flags & kLinkRunAsUser, 0u) << "the run-as flag reached the saved file";
  EXPECT_EQ(queued, (std::vector<std::string>{"$MENU$Demo"}));
  // Unpinning what was pinned leaves the shortcut a shortcut.
  ShellUpdate(ShellUpdateMode::Unpin, lists.Snapshot(), {}, lists.PinList(), shell);
  EXPECT_TRUE(LinkFileFlags(win32::ReadWholeFile(link).value_or("")));
  // Stamping a file that is no shortcut fails and leaves it as it was.
  EXPECT_FALSE(shell.SetRunAsAdministrator(target));
  EXPECT_EQ(win32::ReadWholeFile(target).value_or(""), "MZ");
}

TEST(ShortcutExtrasWin32Test, ShortcutCommandsRecordIntoTheProcessLists) {
  // This test uses the process-wide variables and lists, so the lists are cleared before and after
  // the test to keep other tests unaffected.
  TVariableManager& vars = Variables();
  vars.SetVariable("QMMENU", "C:\\Menu", "test");
  ShellIntegration().Clear();
  RecordShortcutExtras(vars, {"C:\\App\\a.exe", "A", "$QMMENU$|TRUE", "", "", "", "", "0|Qm.A", "0|X"}, "A");
  ShellIntegrationState state = ShellIntegration().Snapshot();
  // A pin entry joins the link path, the pin flags and the expanded target with bars.
  EXPECT_EQ(state.pins, (std::vector<std::string>{"C:\\Menu\\A.lnk|X|C:\\App\\a.exe"}));
  // Wine reports Windows 7: the identifier counts.
  EXPECT_EQ(state.identifiers.size(), 1u);
  // The overload without lists or queue also queues the link, expanded, in the user interface's
  // pin options.
  std::vector<std::string> queued = ui::PinOptions().Paths();
  EXPECT_NE(std::find(queued.begin(), queued.end(), "C:\\Menu\\A.lnk"), queued.end());
  ShellIntegration().Clear();
}

TEST(ShortcutExtrasWin32Test, VerbNamesOfTheShell) {
  // Whatever the shell's resource libraries hold: the lists are read without
  // failing, and a name found matches itself.
  Win32ShellPlatform shell;
  // The names come from the system's resource libraries, so their count is not fixed. Each name
  // must at least match the list it came from.
  const PinVerbNames& names = shell.VerbNames();
  for (const std::string& name : names.pinToTaskbar) EXPECT_TRUE(VerbMatches(name, names.pinToTaskbar));
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  // The names are loaded as a system of version 5.1 would load them.
  PinVerbNames older = LoadPinVerbNames(system, {5, 1});
  EXPECT_LE(older.pinToStartMenu.size(), 1u) << "before 6.0 only shell32.dll itself";
}

TEST(SystemRestoreWin32Test, FailurePathEndsCleanly) {
  Win32SystemRestore api;
  // Wine's library is there, its call fails without a status: that is no
  // restore point 0.
  ASSERT_TRUE(api.Present());
  // The description is 80 characters long and the type is 0. A failed call must report something
  // other than a restore point number, and the result must not be empty.
  std::string result = BeginRestorePoint(api, std::string(80, 'd'), 0);
  EXPECT_NE(result, "0");
  EXPECT_FALSE(result.empty());
  // Ending and removing call a function Wine only has as a stub: the guard keeps
  // the process alive.
  EndRestorePoint(api, "5", true);
  // A sequence text that is no number must also return without ending the process.
  EndRestorePoint(api, "not a number", true);
  SUCCEED();
}

TEST(GamesExplorerWin32Test, LibraryCalledOnItsWorker) {
  TempFolder support("qm-games-");
  HelperLibraries libraries;
  Win32GamesExplorerHost host(libraries);
  // An empty support folder leaves nowhere to load the library from, so Install reports it missing
  // without calling anything.
  host.SetRun("", true);
  EXPECT_EQ(host.Install("C:\\nothing.exe", "C:\\", kGameScopeCurrentUser), kGamesExplorerMissing)
      << "no support folder: no library";
  host.SetRun(support.path(), true);
  // Given a folder, the host calls the library on its worker thread. The library answers, but
  // declines a file that carries no game definition.
  uint32_t installed = host.Install(support.path() + "nothing.exe", support.path(), kGameScopeCurrentUser);
  EXPECT_NE(installed, kGamesExplorerMissing) << "the library answered";
  EXPECT_NE(installed, 0u) << "a file without a game definition is not registered";
  EXPECT_NE(host.Uninstall(support.path() + "nothing.exe"), kGamesExplorerMissing);
  // The library file ends up in the helper libraries' folder.
  EXPECT_TRUE(win32::FileExists(libraries.Folder() + kGamesExplorerFile));
}

}  // namespace
}  // namespace qm
