// The variable commands' platform over the real system (Windows build, under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include "commands/convert_path.h"
#include "commands/variable_platform.h"
#include "script/text.h"
#include "win32/files.h"

namespace qm {
namespace {

// A fresh folder under the temporary folder, removed with its contents afterwards.
class ScratchFolder {
 public:
  // Builds a per-process folder name from the temporary path and the process id, so two test runs
  // at once never share a folder. GetTempPathA returns a path that already ends in a backslash,
  // and the trailing backslash added here lets callers append file names directly.
  ScratchFolder() {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "qm-varcmds-" + std::to_string(::GetCurrentProcessId()) + "\\";
    win32::ForceDirectories(path_);
  }
  // Runs even when an ASSERT leaves the test early, so a failed test still removes the folder and
  // everything made in it.
  ~ScratchFolder() { win32::DeleteTree(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(VariablePlatformWin32Test, Environment) {
  VariablePlatform& platform = SystemVariablePlatform();
  ASSERT_TRUE(::SetEnvironmentVariableA("QM_VARCMDS_PROBE", "probe value"));
  // The lower-case spelling still expands, so variable names are matched regardless of case. A
  // name that is not set is left as written, percent signs included, rather than becoming empty.
  EXPECT_EQ(platform.ExpandEnvironment("%qm_varcmds_probe%"), "probe value");
  EXPECT_EQ(platform.ExpandEnvironment("[%QM_VARCMDS_PROBE%] %QM_NO_SUCH_VARIABLE%"),
            "[probe value] %QM_NO_SUCH_VARIABLE%");
  std::vector<std::string> entries = platform.EnvironmentEntries();
  // Every entry must have the name=value form, and a variable set in this process must appear
  // among them.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "QM_VARCMDS_PROBE=probe value"), entries.end());
  for (const std::string& entry : entries) EXPECT_NE(entry.find('='), std::string::npos) << entry;

  // A value longer than any fixed buffer comes back whole.
  std::string big(32000, 'x');
  ASSERT_TRUE(::SetEnvironmentVariableA("QM_VARCMDS_BIG", big.c_str()));
  // Nine references to a 32000-character value give 288000 characters, far more than any fixed
  // buffer holds. The result only matches if the expansion keeps growing its buffer until
  // everything fits.
  EXPECT_EQ(platform.ExpandEnvironment("%QM_VARCMDS_BIG%%QM_VARCMDS_BIG%%QM_VARCMDS_BIG%%QM_VARCMDS_BIG%"
                                       "%QM_VARCMDS_BIG%%QM_VARCMDS_BIG%%QM_VARCMDS_BIG%%QM_VARCMDS_BIG%"
                                       "%QM_VARCMDS_BIG%")
                .size(),
            9 * big.size());
}

TEST(VariablePlatformWin32Test, TemporaryFiles) {
  VariablePlatform& platform = SystemVariablePlatform();
  ScratchFolder scratch;
  std::string error;
  // Two calls with the same folder and prefix must give different names. Each file is created
  // empty, in that folder, with the prefix at the start of its name.
  std::optional<std::string> first = platform.CreateTempFile(scratch.Path(), "zyr", error);
  std::optional<std::string> second = platform.CreateTempFile(scratch.Path(), "zyr", error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(StartsWithNoCase(*first, scratch.Path() + "zyr")) << *first;
  EXPECT_TRUE(win32::FileExists(*first));
  EXPECT_EQ(win32::FileSize(*first), 0);

  // A folder that does not exist gives no name, and the error text is filled in instead.
  EXPECT_FALSE(platform.CreateTempFile(scratch.Path() + "missing\\", "zyr", error));
  EXPECT_FALSE(error.empty());
}

TEST(VariablePlatformWin32Test, ShortAndLongForms) {
  VariablePlatform& platform = SystemVariablePlatform();
  ScratchFolder scratch;
  std::string folder = scratch.Path() + "Long Folder Name";
  ASSERT_TRUE(win32::ForceDirectories(folder));
  std::string file = folder + "\\Some Long File.text";
  ASSERT_TRUE(win32::WriteWholeFile(file, "x"));

  // Passing true asks for the short form. A lower-cased spelling of the path still finds the file,
  // and the short form contains no spaces.
  std::string shortForm = ConvertPath(ToLower(file), "C:\\", true, platform);
  ASSERT_FALSE(shortForm.empty());
  EXPECT_EQ(shortForm.find(' '), std::string::npos) << shortForm;
  EXPECT_TRUE(win32::FileExists(shortForm)) << shortForm;

  // The long form of the short one, and of a lower-cased spelling, is the stored name.
  std::string stored = platform.FullPath(file);
  // The short form is widened back to the name as stored on disk, and compared regardless of case.
  EXPECT_TRUE(EqualsNoCase(ConvertPath(shortForm, "C:\\", false, platform), stored));
  // A lower-cased input comes back with the stored capitals in both the file name and its folder
  // name.
  std::string fromLower = ConvertPath(ToLower(file), "C:\\", false, platform);
  EXPECT_EQ(ExtractFileName(fromLower), "Some Long File.text");
  EXPECT_EQ(ExtractFileName(WithoutTrailingBackslash(ExtractFileDir(fromLower))), "Long Folder Name");

  // Relative paths are taken against the setup's folder.
  EXPECT_EQ(ExtractFileName(ConvertPath("long folder name\\some long file.text", scratch.Path(), false, platform)),
            "Some Long File.text");
  // A file that does not exist, and a wildcard pattern, both give an empty string instead of a
  // guessed path.
  EXPECT_EQ(ConvertPath(folder + "\\gone.txt", "C:\\", false, platform), "");
  EXPECT_EQ(ConvertPath(folder + "\\*", "C:\\", false, platform), "");
}

}  // namespace
}  // namespace qm
