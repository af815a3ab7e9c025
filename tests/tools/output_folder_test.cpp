// The output folder is never left half-written.
#include "builder/output_folder.h"

#include <gtest/gtest.h>

#include "builder/diagnostics.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

size_t Entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(StagedOutput, ANewFolderAppearsWhole) {
  TempFolder tmp;
  {
    StagedOutput out(tmp / "deep" / "out");
    out.WriteFile("a", "1");
    EXPECT_FALSE(fs::exists(tmp / "deep" / "out"));  // nothing in place before Commit
    out.Commit();
  }
  EXPECT_EQ(ReadFile(tmp / "deep" / "out" / "a"), "1");
  EXPECT_EQ(Entries(tmp / "deep"), 1u);  // no temporary folder left beside it
  {
    StagedOutput out(tmp / "other");
    out.WriteFile("a", "1");  // never committed
  }
  EXPECT_FALSE(fs::exists(tmp / "other"));
  EXPECT_EQ(Entries(tmp.path()), 1u);
}

TEST(StagedOutput, AnExistingFolderKeepsWhatTheBuildDoesNotWrite) {
  TempFolder tmp;
  WriteFile(tmp / "out" / "a", "old");
  WriteFile(tmp / "out" / "data" / "stale.txt", "old");
  WriteFile(tmp / "out" / "notes.txt", "mine");
  WriteFile(tmp / "from" / "new.txt", "new");
  {
    StagedOutput out(tmp / "out/");
    out.WriteFile("a", "new");
    ContentCount copied = out.CopyFolder("data", tmp / "from");
    EXPECT_EQ(copied.files, 1u);
    EXPECT_EQ(copied.bytes, 3u);
    out.Commit();
  }
  EXPECT_EQ(ReadFile(tmp / "out" / "a"), "new");
  EXPECT_EQ(ReadFile(tmp / "out" / "data" / "new.txt"), "new");
  EXPECT_FALSE(fs::exists(tmp / "out" / "data" / "stale.txt"));  // a folder is replaced whole
  EXPECT_EQ(ReadFile(tmp / "out" / "notes.txt"), "mine");
  EXPECT_EQ(Entries(tmp / "out"), 3u);
}

// A rename that fails half-way puts back what the earlier ones replaced.
TEST(StagedOutput, AFailedMoveRestoresTheFolder) {
  TempFolder tmp;
  WriteFile(tmp / "out" / "a", "old");
  {
    StagedOutput out(tmp / "out");
    out.WriteFile("a", "new");
    // Its final place lies in a folder the output does not have: the rename fails.
    WriteFile(out.Stage("sub/b"), "new");
    EXPECT_THROW(out.Commit(), BuildError);
  }
  EXPECT_EQ(ReadFile(tmp / "out" / "a"), "old");
  EXPECT_EQ(Entries(tmp / "out"), 1u);
}

TEST(StagedOutput, RefusesAFileAsOutputFolder) {
  TempFolder tmp;
  WriteFile(tmp / "out", "a file");
  EXPECT_THROW(StagedOutput(tmp / "out"), BuildError);
  EXPECT_EQ(ReadFile(tmp / "out"), "a file");
}

}  // namespace
}  // namespace qm::builder
