/*
 * Exercises the file helpers inside one scratch folder under the system temp path, named with the
 * process id so that two runs at once do not share it. The fixture creates that root with
 * ForceDirectories and removes it with DeleteTree, so the helpers under test also prepare and
 * clean up after every test. Each test builds a small tree of folders, files or links under the
 * root, calls a helper and then checks the disk directly. The checks cover what a helper leaves
 * behind as well as what it returns.
 */
#include "win32/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/handles.h"

namespace qm::win32 {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    // GetTempPathA returns a path that ends in a backslash, so plain concatenation gives, for
    // process 1234, "<temp>\qm-files-test-1234\", and every test appends relative names to it.
    root_ = std::string(temp) + "qm-files-test-" + std::to_string(::GetCurrentProcessId()) + "\\";
    // An ASSERT in SetUp stops the test before its body runs when the root cannot be made.
    ASSERT_TRUE(ForceDirectories(root_));
  }
  // TearDown also runs after a failed test, so a failing case still removes its files.
  void TearDown() override { DeleteTree(root_); }
  std::string root_;
};

TEST_F(FilesTest, ForceDirectoriesReportsWhatItCreated) {
  std::vector<std::string> created;
  ASSERT_TRUE(ForceDirectories(root_ + "a\\b\\c\\", &created));
  // The three entries are the folders that were missing, parent first and without the trailing
  // separator: "a", "a\b" and "a\b\c".
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[0], root_ + "a");
  EXPECT_EQ(created[2], root_ + "a\\b\\c");
  EXPECT_TRUE(FolderExists(root_ + "a\\b\\c"));
  created.clear();
  // A path whose folders all exist already still succeeds, and nothing is reported as created.
  EXPECT_TRUE(ForceDirectories(root_ + "a\\b", &created));
  EXPECT_TRUE(created.empty());
}

TEST_F(FilesTest, DeleteTreeRemovesReadOnlyFilesAndNestedFolders) {
  ASSERT_TRUE(ForceDirectories(root_ + "tree\\x\\y"));
  ASSERT_TRUE(WriteWholeFile(root_ + "tree\\x\\y\\f.txt", "data"));
  ::SetFileAttributesA((root_ + "tree\\x\\y\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  DeleteTree(root_ + "tree\\");
  EXPECT_FALSE(PathExists(root_ + "tree"));
}

TEST_F(FilesTest, DeleteTreeNeverEntersALink) {
  ASSERT_TRUE(ForceDirectories(root_ + "outside"));
  ASSERT_TRUE(WriteWholeFile(root_ + "outside\\keep.txt", "keep"));
  ASSERT_TRUE(ForceDirectories(root_ + "support"));
  std::string link = root_ + "support\\link";
  // Creating symbolic links needs a privilege or developer mode, so a failure here skips the test
  // rather than failing it.
  if (!::CreateSymbolicLinkA(link.c_str(), (root_ + "outside").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "folder links are not available here";
  // The test relies on the link showing the reparse-point attribute; where it does not, the case
  // cannot be told apart and is skipped.
  if (!(::GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "this system does not report links as reparse points";
  // Deleting "support" must remove the link itself and leave the folder it points at alone.
  DeleteTree(root_ + "support");
  EXPECT_FALSE(PathExists(root_ + "support"));
  EXPECT_TRUE(FileExists(root_ + "outside\\keep.txt")) << "the tree delete followed a link";
}

TEST_F(FilesTest, WriteWholeFileReplacesOnlyWhenComplete) {
  std::string path = root_ + "data.txt";
  // A file called like a temporary name beside the target is someone else's.
  ASSERT_TRUE(CreateNewFile(path + ".new", "theirs"));
  ASSERT_TRUE(WriteWholeFile(path, "first"));
  ASSERT_TRUE(WriteWholeFile(path, "second"));
  EXPECT_EQ(ReadWholeFile(path).value_or(""), "second");
  EXPECT_EQ(ReadWholeFile(path + ".new").value_or(""), "theirs");
  std::vector<std::string> left;
  WIN32_FIND_DATAA entry;
  // Lists the root folder's entries and skips the "." and ".." names.
  FindHandle find(::FindFirstFileA((root_ + "*").c_str(), &entry));
  if (find) {
    do {
      if (entry.cFileName[0] != '.') left.push_back(entry.cFileName);
    } while (::FindNextFileA(find.get(), &entry));
  }
  // Exactly two entries should remain: "data.txt" and the foreign "data.txt.new".
  EXPECT_EQ(left.size(), 2u) << "a temporary file was left behind";
  // CreateNewFile fails on an existing path, and the next line shows that the content stays
  // "second".
  EXPECT_FALSE(CreateNewFile(path, "third")) << "an existing file must not be taken";
  EXPECT_EQ(ReadWholeFile(path).value_or(""), "second");
}

}  // namespace
}  // namespace qm::win32
