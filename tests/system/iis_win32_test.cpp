// The IIS back ends over the real system (Windows build, under Wine, which has no
// web server at all): the libraries written from this program's resources into a
// fresh folder and removed again, every export's failure value with the buffer
// contract, and the metabase's failure values.
#include <windows.h>

#include <gtest/gtest.h>

#include "script/script_error.h"
#include "script/text.h"
#include "system/helper_libraries_win32.h"
#include "system/iis_automation_win32.h"
#include "system/iis_library_api.h"
#include "system/iis_library_client_win32.h"
#include "system/iis_metabase.h"
#include "win32/handles.h"
#include "win32/files.h"

namespace qm {
namespace {

namespace ex = iis_exports;

// A folder of its own below the temporary folder for one test.
class TempFolder {
 public:
  // The process id in the folder name keeps test processes running side by side apart, and the
  // trailing backslash lets callers append file names directly.
  TempFolder() {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    path_ = WithTrailingBackslash(temp) + "qm-iis-" + std::to_string(::GetCurrentProcessId()) + "\\";
    win32::ForceDirectories(path_);
  }
  // Deletes the whole tree, including whatever HelperLibraries left behind if its own cleanup
  // failed.
  ~TempFolder() { win32::DeleteTree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// HelperLibraries picks the first numbered "libN" subfolder that does not exist yet, so planting
// lib1 beforehand must push this run to lib2.
TEST(HelperLibrariesTest, WrittenIntoAFreshFolderAndRemovedAtTheEnd) {
  TempFolder support;
  // A library planted where the run's folder would go is never the one loaded.
  std::string planted = support.path() + "lib1\\";
  ASSERT_TRUE(win32::ForceDirectories(planted));
  // The planted file must survive the run, which shows the helper neither overwrites nor deletes a
  // folder it did not create.
  ASSERT_TRUE(win32::WriteWholeFile(planted + kIisLibraryFile, "planted"));
  std::string folder;
  {
    HelperLibraries libraries;
    std::string path = libraries.Write(support.path(), kIisLibraryResource, kIisLibraryFile);
    folder = libraries.Folder();
    EXPECT_EQ(folder, support.path() + "lib2\\");
    EXPECT_EQ(path, folder + kIisLibraryFile);
    EXPECT_EQ(win32::ReadWholeFile(path).value_or(""), ProgramResource(kIisLibraryResource));
    // The library travels packed: what is written is the library as built, beside
    // this test program.
    char self[MAX_PATH] = {};
    // GetModuleFileNameA returns the number of characters it copied, and that number is used
    // directly as the string length.
    std::string built(self, ::GetModuleFileNameA(nullptr, self, MAX_PATH));
    // Keeps the folder up to and including its last backslash, then appends the library's file
    // name.
    built = built.substr(0, built.find_last_of('\\') + 1) + kIisLibraryFile;
    std::optional<std::string> expected = win32::ReadWholeFile(built);
    ASSERT_TRUE(expected) << built;
    EXPECT_TRUE(win32::ReadWholeFile(path) == expected);
    // Once a library is written, each later Write returns that first path, whatever file name is
    // passed.
    EXPECT_EQ(libraries.Write(support.path(), kIisLibraryResource, "other.dll"), path) << "written once per run";
    // An unknown resource gives the empty string, not an exception.
    EXPECT_EQ(libraries.Write(support.path(), "NOSUCHRESOURCE", "x.dll"), "");
    // An empty support folder is ignored once the run's folder exists.
    EXPECT_EQ(libraries.Write("", kIisLibraryResource, "y.dll"), path);
  }
  // The folder lives only as long as the HelperLibraries object that made it.
  EXPECT_FALSE(win32::FolderExists(folder)) << "removed with its owner";
  EXPECT_EQ(win32::ReadWholeFile(planted + kIisLibraryFile).value_or(""), "planted") << "others' files stay";
  HelperLibraries none;
  // A fresh object with no support folder has nowhere to write, so it gives "".
  EXPECT_EQ(none.Write("", kIisLibraryResource, kIisLibraryFile), "") << "no support folder, no library";
}

TEST(IisLibraryTest, ExportsAnswerTheirFailureValuesWithoutAServer) {
  TempFolder support;
  HelperLibraries libraries;
  std::string plain = libraries.Write(support.path(), kIisLibraryResource, kIisLibraryFile);
  std::string extended = libraries.Write(support.path(), kIisExtendedLibraryResource, kIisExtendedLibraryFile);
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(extended.empty());
  win32::Library library = win32::Library::Load(extended.c_str());
  ASSERT_TRUE(library);
  win32::Library plainLibrary = win32::Library::Load(plain.c_str());
  // Function gives a value that tests false when the export is missing, so the plain library lacks
  // the Ex calls.
  EXPECT_FALSE(plainLibrary.Function<ex::GetIISProperty>("GetIISPropertyEx")) << "the plain library has no Ex calls";
  EXPECT_TRUE(plainLibrary.Function<ex::GetIISProperty>("GetIISProperty"));

  // The buffer is filled with 'x' so the test can tell whether a terminator was written.
  std::vector<char> buffer(kIisBufferSize, 'x');
  EXPECT_EQ(library.Function<ex::GetIISSiteList>("GetIISSiteList")(buffer.data(), kIisBufferSize), 0);
  EXPECT_EQ(buffer[0], '\0') << "an empty text in the buffer";
  // Starting at 7 shows that the failure path writes 0 through the pointer.
  int32_t index = 7;
  EXPECT_EQ(library.Function<ex::GetIISSiteIndex>("GetIISSiteIndex")("Default Web Site", &index), 0);
  EXPECT_EQ(index, 0);
  // The plain and Ex property calls share one signature type, so one loop checks both.
  for (const char* name : {"GetIISProperty", "GetIISPropertyEx"}) {
    buffer.assign(kIisBufferSize, 'x');
    EXPECT_EQ(library.Function<ex::GetIISProperty>(name)(1, "", "AspCodePage", buffer.data(), kIisBufferSize), 0)
        << name;
    EXPECT_EQ(buffer[0], '\0') << name;
  }
  for (const char* name : {"SetIISProperty", "SetIISPropertyEx"})
    EXPECT_EQ(library.Function<ex::SetIISProperty>(name)(1, "", "AspCodePage", "1"), 0) << name;
  EXPECT_EQ(library.Function<ex::CreateIISSite>("CreateIISSite")("S", "auto", "", "", "80", "", 120, 1, 1, 0, 0, 0, 0,
                                                                 10, 1),
            0);
  EXPECT_EQ(library.Function<ex::CreateIISSiteFolder>("CreateIISSiteFolder")(
                "f", 1, "C:\\f", 0, 1, 0, 0, 1, 0, 0, 1, 1, "index.htm", "", 1, 0, 0, ".log=text/plain", "", 2),
            0);
  EXPECT_EQ(library.Function<ex::DeleteIISSiteFolder>("DeleteIISSiteFolder")(1, "f"), 0);
  EXPECT_EQ(library.Function<ex::DeleteIISSite>("DeleteIISSite")(1), 0);
  EXPECT_EQ(library.Function<ex::ControlIISSite>("ControlIISSite")(1, 0), 0);
  buffer.assign(kIisBufferSize, 'x');
  EXPECT_EQ(library.Function<ex::GetIISAnonUser>("GetIISAnonUser")(buffer.data(), kIisBufferSize), 0);
  EXPECT_EQ(buffer[0], '\0');
  // Site state is the one export whose failure value is -1 instead of 0.
  EXPECT_EQ(library.Function<ex::GetIISSiteState>("GetIISSiteState")(1), -1);
  EXPECT_EQ(library.Function<ex::GetIISUniqueAccountID>("GetIISUniqueAccountID")(buffer.data(), kIisBufferSize), 0);
  // Null pointers and a buffer of no size are answered, not followed.
  EXPECT_EQ(library.Function<ex::GetIISSiteList>("GetIISSiteList")(nullptr, 0), 0);
  // Exports must check for null and zero size before writing, or this line would crash the test
  // process.
  EXPECT_EQ(library.Function<ex::GetIISSiteIndex>("GetIISSiteIndex")(nullptr, nullptr), 0);
}

TEST(IisLibraryTest, ClientAnswersFailureValuesAndNeedsItsFiles) {
  TempFolder support;
  HelperLibraries libraries;
  IisLibraryClient client(libraries);
  // The client writes its libraries into the support folder on demand, so with no folder set the
  // first call throws ScriptError.
  EXPECT_THROW(client.SiteList(), ScriptError) << "no support folder: the libraries cannot be written";
  client.SetSupportFolder(support.path());
  EXPECT_EQ(client.SiteList(), "");
  EXPECT_EQ(client.SiteIndex("Default Web Site"), 0);
  // Property requests are passed as positional aggregates: two flags, a site index, a path and a
  // property name.
  EXPECT_FALSE(client.GetProperty({false, false, 1, "", "Mode"}));
  EXPECT_FALSE(client.GetProperty({false, true, 1, "", "AspCodePage"}));
  EXPECT_FALSE(client.SetProperty({false, true, 1, "", "AspCodePage"}, "1"));
  EXPECT_FALSE(client.CreateSite({}));
  EXPECT_FALSE(client.CreateFolder({}));
  EXPECT_FALSE(client.DeleteSite(1));
  EXPECT_FALSE(client.DeleteFolder(1, "f"));
  EXPECT_FALSE(client.ControlSite(1, 1));
  EXPECT_EQ(client.AnonymousUser(), "");
  // After the calls, both the plain and the extended library exist in the helper's folder.
  std::string folder = libraries.Folder();
  EXPECT_TRUE(win32::FileExists(folder + kIisLibraryFile));
  EXPECT_TRUE(win32::FileExists(folder + kIisExtendedLibraryFile));
  // Each call unloads its library again: the files can go at once.
  EXPECT_TRUE(::DeleteFileA((folder + kIisLibraryFile).c_str()));
}

// With no web server, creating the namespace object fails, and the metabase built on that
// automation must still answer every call.
TEST(IisMetabaseWin32Test, NoNamespaceObjectGivesFailureValues) {
  win32::ComScope com;
  Win32Automation automation;
  EXPECT_FALSE(automation.Create("IISNamespace"));
  IisMetabase metabase(automation, "localhost");
  EXPECT_EQ(metabase.SiteList(), "");
  EXPECT_EQ(metabase.SiteIndex("Default Web Site"), 0);
  // The first free site index reports failure as -1, not 0.
  EXPECT_EQ(metabase.FirstFreeSiteIndex(), -1);
  EXPECT_FALSE(metabase.GetProperty({true, false, 1, "", "ServerComment"}));
  EXPECT_FALSE(metabase.CreateSite({}));
  EXPECT_EQ(metabase.AnonymousUser(), "");
}

// Shell.Application stands in to check that calls and properties reach COM objects by name.
TEST(IisMetabaseWin32Test, AutomationCallsByName) {
  // An object every Windows has, reached the same way as the metabase's.
  win32::ComScope com;
  Win32Automation automation;
  AutomationRef shell = automation.Create("Shell.Application");
  ASSERT_TRUE(shell);
  char windows[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  // Call takes a method name and a list of argument values, and gives an optional value whose
  // Object() leads to another automation reference.
  std::optional<AutomationValue> folder = shell->Call("NameSpace", {std::string(windows)});
  ASSERT_TRUE(folder && folder->Object());
  std::optional<AutomationValue> title = (*folder->Object())->Property("Title");
  ASSERT_TRUE(title && title->Text());
  EXPECT_FALSE(title->Text()->empty());
  // Unknown method and property names give an empty optional, not an exception.
  EXPECT_FALSE(shell->Call("NoSuchMethod", {}));
  EXPECT_FALSE(shell->Property("NoSuchProperty"));
}

}  // namespace
}  // namespace qm
