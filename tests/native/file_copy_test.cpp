#include "native/file_copy.h"

#include "native_fixture.h"

namespace qm::native::testing {
namespace {

class FileCopyTest : public NativeTest {
 protected:
  FileCopyTest() {
    machine.AddFile("D:\\Setup\\data\\app.dll", std::string(1000, 'x'), FileVersion{2, 0, 0, 0}, 10);
    machine.AddFolder("C:\\App");
    vars.Put("NATIVE_OVERWRITE", "ALWAYS");
  }
  // failureText is the target path, so an error prompt ends with it: "error 112", two carriage
  // returns, then "C:\App\app.dll". Byte progress is switched on so that NATIVE_PROGRESS counts
  // the copied bytes.
  CopyResult Copy(const std::string& target = "C:\\App\\app.dll") {
    CopyJob job;
    job.source = "D:\\Setup\\data\\app.dll";
    job.target = target;
    job.failureText = target;
    run.SetByteProgress(true);
    return CopyFileProcedure(run, job);
  }
  NativeRun run{engine, worker, "Install Files"};
};

// The hook pairs each change outside kCache with the record count at that moment. The folder is
// made after its one record. Both the temporary ".~qm0" file and the final name come after all
// three records, so every change already has its record on disk.
TEST_F(FileCopyTest, CopiesThroughATemporaryNameWithBothRecordsWrittenFirst) {
  std::vector<std::string> seen;
  machine.beforeChange = [&](const std::string& what) {
    if (what.find(kCache) == std::string::npos) seen.push_back(what + " after " + std::to_string(Logged().size()));
  };
  CopyResult result = Copy("C:\\App\\New\\app.dll");
  EXPECT_EQ(result.outcome, CopyResult::Copied);
  EXPECT_EQ(machine.Content("C:\\App\\New\\app.dll"), std::string(1000, 'x'));
  EXPECT_EQ(seen, (std::vector<std::string>{"folder C:\\App\\New after 1", "file C:\\App\\New\\app.dll.~qm0 after 3",
                                            "file C:\\App\\New\\app.dll after 3"}));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete Folder C:\\App\\New", "Delete File C:\\App\\New\\app.dll",
                                                "Delete File C:\\App\\New\\app.dll.~qm0"}));
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), "1000") << "the bytes, whether or not the copy reported them";
}

TEST_F(FileCopyTest, ANewerTargetStaysAndAnInUseTargetIsMovedAside) {
  machine.AddFile("C:\\App\\app.dll", "newer", FileVersion{3, 0, 0, 0}, 1);
  EXPECT_EQ(Copy().outcome, CopyResult::Kept);
  EXPECT_EQ(machine.Content("C:\\App\\app.dll"), "newer");

  machine.AddFile("C:\\App\\app.dll", "loaded", FileVersion{1, 0, 0, 0}, 1);
  machine.File("C:\\App\\app.dll")->loaded = true;
  CopyResult result = Copy();
  EXPECT_EQ(result.outcome, CopyResult::Copied);
  EXPECT_FALSE(result.atRestart);
  EXPECT_EQ(machine.Content("C:\\App\\app.dll"), std::string(1000, 'x'));
  EXPECT_EQ(machine.Content("C:\\App\\app.dll.0"), "loaded");
  EXPECT_EQ(machine.restartMoves, (std::vector<std::pair<std::string, std::string>>{{"C:\\App\\app.dll.0", ""}}));
  EXPECT_FALSE(engine.restart);
}

// A locked file allows no open, delete or rename. The new content waits in the cache as "move.0",
// and a restart move carries it over the target.
TEST_F(FileCopyTest, ALockedTargetIsReplacedAtTheNextRestart) {
  machine.AddFile("C:\\App\\app.dll", "locked", FileVersion{1, 0, 0, 0}, 1);
  machine.File("C:\\App\\app.dll")->locked = true;
  CopyResult result = Copy();
  EXPECT_EQ(result.outcome, CopyResult::Copied);
  EXPECT_TRUE(result.atRestart);
  EXPECT_TRUE(engine.restart);
  std::string placeholder = kCache + kRevision + "\\move.0";
  EXPECT_EQ(result.placedAt, placeholder);
  EXPECT_EQ(machine.Content(placeholder), std::string(1000, 'x'));
  EXPECT_EQ(machine.Content("C:\\App\\app.dll"), "locked");
  EXPECT_EQ(machine.restartMoves, (std::vector<std::pair<std::string, std::string>>{{placeholder, "C:\\App\\app.dll"}}));
  EXPECT_EQ(Logged()[0], "Delete File C:\\App\\app.dll") << "the target's record, not the placeholder's";
}

TEST_F(FileCopyTest, AReadOnlyTargetIsReplacedInPlace) {
  machine.AddFile("C:\\App\\app.dll", "old", FileVersion{1, 0, 0, 0}, 1);
  machine.File("C:\\App\\app.dll")->attributes = file_attr::kReadOnly;
  EXPECT_EQ(Copy().outcome, CopyResult::Copied);
  EXPECT_EQ(machine.Content("C:\\App\\app.dll"), std::string(1000, 'x'));
  EXPECT_TRUE(machine.restartMoves.empty());
}

// 300 free bytes cannot hold 1000, so the copy fails with 112. With IGNORE, the partial temporary
// file, its records and its 1000 progress bytes are all undone.
TEST_F(FileCopyTest, AFullDiskNeverLeavesAFileCountedAsInstalled) {
  machine.freeSpace["C:"] = 300;
  vars.Put("NATIVE_ERROR", "IGNORE");
  CopyResult result = Copy();
  EXPECT_EQ(result.outcome, CopyResult::Ignored);
  EXPECT_FALSE(machine.FileExists("C:\\App\\app.dll"));
  EXPECT_FALSE(machine.FileExists("C:\\App\\app.dll.~qm0")) << "the partial copy is removed";
  EXPECT_TRUE(Logged().empty()) << "no record of a file that is not there";
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), "0") << "the failed copy's bytes are taken back";
}

// The first answer, Yes, retries and fails again. The second, Cancel, stops the run and sets
// KUVO_IsCancelled.
TEST_F(FileCopyTest, AFailedCopyIsRetriedThenAborted) {
  machine.freeSpace["C:"] = 300;
  vars.Put("NATIVE_ERROR", "PROMPT");
  user.answers = {Choice::Yes, Choice::Cancel};
  EXPECT_EQ(Copy().outcome, CopyResult::Stopped);
  ASSERT_EQ(user.errors.size(), 2u);
  EXPECT_EQ(user.errors[0].substr(0, 16), "error 112\r\rC:\\Ap");
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "TRUE");
  EXPECT_FALSE(machine.FileExists("C:\\App\\app.dll"));
}

TEST_F(FileCopyTest, ACancelDuringTheCopyStopsWithoutAPartialFile) {
  worker.stopAfterReports = 3;  // the first report of the copy's bytes
  EXPECT_EQ(Copy().outcome, CopyResult::Stopped);
  EXPECT_FALSE(machine.FileExists("C:\\App\\app.dll"));
  EXPECT_FALSE(machine.FileExists("C:\\App\\app.dll.~qm0"));
  EXPECT_TRUE(user.errors.empty());
}

}  // namespace
}  // namespace qm::native::testing
