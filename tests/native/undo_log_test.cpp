/*
 * Tests UndoLog, which turns each change a native operation is about to make into an undo record
 * of element, data, weight and bitness. Records stay pending until Commit appends them to four
 * parallel log files, one per field, each line ending in CRLF. ReadUndoLog reads a set back,
 * counting only the lines that all four files complete. Drop withdraws a record that is still
 * pending or was the last written. The tests also cover creating the log folder, its admin-only
 * protection for all-users logs, recovery from torn or partial sets, and KeepLogs with
 * RestoreLogs.
 */
#include "native/undo_log.h"

#include "native/native_failure.h"
#include "native/registry_data.h"
#include "native_fixture.h"

namespace qm::native::testing {
namespace {

class UndoLogTest : public NativeTest {
 protected:
  // The engine's own log, so records made here are the ones its runs would commit.
  UndoLog& log = engine.log;
  // A per-user target at kLogBase; the later all-users test passes true instead.
  LogTarget target{kLogBase, false};
  // Reads one log file by its index into kNativeLogSuffixes. The commit test shows the order: 0
  // elements, 1 data, 2 weights, 3 bitness.
  std::string File(int which) { return machine.Content(kLogBase + std::string(kNativeLogSuffixes[which])); }
};

TEST_F(UndoLogTest, EachChangeHasItsElementDataAndWeight) {
  machine.AddFolder("C:\\Existing");
  // Rows give the change and argument passed to Record, then the expected undo element, data and
  // weight. Data containing a space is quoted. Share Self Registering weighs 102400 + 512, the
  // register and share weights together. Create Folder lists only the folders it will make,
  // deepest first without the trailing backslash: Deeper and New, 1024 each, 2048. Write Registry
  // appends every key on the path that is missing in the chosen view and weighs 512 plus 512 per
  // key: 512 × 4 = 2048.
  const struct {
    const char* change;
    std::string argument;
    const char* element;
    std::string data;
    int64_t weight;
  } cases[] = {
      {"Create File", "C:\\Program Files\\a.txt", "Delete File", "\"C:\\Program Files\\a.txt\"", 1024},
      {"Register File", "C:\\x.dll", "Unregister File", "C:\\x.dll", 102400},
      {"Share File", "C:\\x.dll", "Unshare File", "C:\\x.dll", 512},
      {"Share Self Registering File", "C:\\x.dll", "Unshare Self Registering File", "C:\\x.dll", 102912},
      {"Install Assembly", "My.Assembly", "Remove Assembly", "My.Assembly", 102400},
      {"Create Service", "svc", "Delete Service", "svc", 5120},
      {"Install ODBC Driver", "drv,C:\\d.dll,", "Delete ODBC Driver", "drv,C:\\d.dll,", 10240},
      {"Set Environment", "-2147483646,Environment,PATH,;C:\\B,1,FALSE", "Delete Environment",
       "-2147483646,Environment,PATH,;C:\\B,1,FALSE", 1024},
      {"Edit INI File", "C:\\a.ini,s,k,", "Remove INI Entry", "C:\\a.ini,s,k,", 10240},
      {"Create ODBC DSN", "dsn,drv,TRUE", "Remove ODBC DSN", "dsn,drv,TRUE", 5120},
      {"Create Folder", "C:\\Existing\\New\\Deeper\\", "Delete Folder", "C:\\Existing\\New\\Deeper,C:\\Existing\\New",
       2048},
      {"Write Registry", "-2147483646,SOFTWARE\\Vendor\\Product,Path", "Delete Registry",
       "-2147483646,SOFTWARE\\Vendor\\Product,Path,SOFTWARE\\Vendor\\Product,SOFTWARE\\Vendor,SOFTWARE", 2048},
  };
  for (const auto& c : cases) {
    // Clears the previous case's record so Pending()[0] is this case's.
    engine.log.DiscardPending();
    // Record returns a nonzero id when it made a record and 0 when there was nothing to undo.
    ASSERT_NE(log.Record(c.change, c.argument, "x64"), 0u) << c.change;
    ASSERT_EQ(log.Pending().size(), 1u);
    const UndoRecord& r = log.Pending()[0];
    EXPECT_EQ(r.element, c.element) << c.change;
    EXPECT_EQ(r.data, c.data) << c.change;
    EXPECT_EQ(r.weight, c.weight) << c.change;
    EXPECT_EQ(r.bitness, "x64") << c.change;
  }
}

TEST_F(UndoLogTest, KeyWalkListsOnlyTheKeysTheWriteCreatesInItsView) {
  // Only the 64-bit view gets SOFTWARE\Vendor, and with it SOFTWARE.
  machine.WriteValue(RegRoot::LocalMachine, "SOFTWARE\\Vendor", "x", StringValue("1"), RegView::Bits64);
  log.Record("Write Registry", "-2147483646,SOFTWARE\\Vendor,Name", "x64");
  log.Record("Write Registry", "-2147483646,SOFTWARE\\Vendor\\A\\B\\,Name", "x64");
  log.Record("Write Registry", "-2147483646,SOFTWARE\\Vendor,Name", "Win32");
  ASSERT_EQ(log.Pending().size(), 3u);
  // First write: the key exists in x64, so no keys are listed and the weight is 512. Second write:
  // A\B and A are missing, 512 + 2 × 512 = 1536, and the name keeps its trailing backslash. Third
  // write: Win32 finds neither SOFTWARE\Vendor nor SOFTWARE, so 512 × 3.
  EXPECT_EQ(log.Pending()[0].data, "-2147483646,SOFTWARE\\Vendor,Name");
  EXPECT_EQ(log.Pending()[0].weight, 512);
  EXPECT_EQ(log.Pending()[1].data, "-2147483646,SOFTWARE\\Vendor\\A\\B\\,Name,SOFTWARE\\Vendor\\A\\B,SOFTWARE\\Vendor\\A");
  EXPECT_EQ(log.Pending()[1].weight, 1536);
  EXPECT_EQ(log.Pending()[2].weight, 512 * 3) << "the 32-bit view has no such key";
}

TEST_F(UndoLogTest, NothingIsRecordedOrDroppedWithLoggingOff) {
  machine.AddFolder("C:\\There");
  // A folder that already exists needs no undo, so there is no record and the id is 0.
  EXPECT_EQ(log.Record("Create Folder", "C:\\There", "Win32"), 0u) << "an existing folder";
  // NATIVE_LOGGING false, in lower case, turns logging off: Record returns 0 and keeps nothing.
  vars.Put("NATIVE_LOGGING", "false");
  EXPECT_EQ(log.Record("Create File", "C:\\a", "Win32"), 0u);
  EXPECT_TRUE(log.Pending().empty());
}

TEST_F(UndoLogTest, CommitWritesEqualLinesAndAppendsAcrossRuns) {
  log.Record("Create File", "C:\\one two.txt", "Win32");
  log.Record("Create Service", "svc", "x64");
  // Commit returns the log folder when it had to create it, and it empties the pending list.
  EXPECT_EQ(log.Commit(target), kCache + kRevision) << "the folder it created";
  EXPECT_TRUE(log.Pending().empty());
  log.Close();
  log.Record("Create File", "C:\\three.txt", "Win32");
  // After Close, the next commit appends to the existing files and returns an empty string because
  // the folder was already there.
  EXPECT_EQ(log.Commit(target), "") << "the folder exists now";
  log.Close();
  EXPECT_EQ(File(0), "Delete File\r\nDelete Service\r\nDelete File\r\n");
  EXPECT_EQ(File(1), "\"C:\\one two.txt\"\r\nsvc\r\nC:\\three.txt\r\n");
  EXPECT_EQ(File(2), "1024\r\n5120\r\n1024\r\n");
  EXPECT_EQ(File(3), "Win32\r\nx64\r\nWin32\r\n");
}

TEST_F(UndoLogTest, CommitWithNothingPendingCreatesNothing) {
  // With nothing pending, Commit creates neither the folder nor the files.
  EXPECT_EQ(log.Commit(target), "");
  EXPECT_FALSE(machine.FolderExists(kCache + kRevision));
}

TEST_F(UndoLogTest, DropTakesBackOnlyTheNamedRecord) {
  RecordId first = log.Record("Create File", "C:\\first", "Win32");
  log.Commit(target);
  RecordId none = log.Record("Create Folder", "C:\\", "Win32");  // exists: no record
  EXPECT_EQ(none, 0u);
  // Dropping id 0 changes nothing.
  log.Drop(none);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\first"})) << "dropping nothing drops nothing";

  RecordId second = log.Record("Create File", "C:\\second", "Win32");
  RecordId third = log.Record("Create File", "C:\\third", "Win32");
  // second is still pending, so it is removed before the commit. Only third reaches the disk.
  log.Drop(second);  // still pending
  log.Commit(target);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\first", "Delete File C:\\third"}));

  // first is followed on disk by third, so it cannot be cut off and stays.
  log.Drop(first);  // later records are on disk: it stays
  // third is the last record written, so its lines are cut from all four files and the weights
  // file is back to 1024 alone.
  log.Drop(third);  // the last one written: cut off again
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\first"}));
  EXPECT_EQ(File(2), "1024\r\n");
}

TEST_F(UndoLogTest, ATornOrUnequalTailIsIgnoredOnReadingAndCutBeforeAppending) {
  machine.AddFolder(kCache + kRevision);
  // The elements file has three lines with the third torn. Data and weights have three lines each,
  // bitness only two. Two records are complete in all four files, so Count is 2 and total is 1024
  // + 1024.
  machine.AddFile(kLogBase + ".native.elements.log", "Delete File\r\nDelete File\r\nDelete Fi");
  machine.AddFile(kLogBase + ".native.data.log", "C:\\a\r\nC:\\b\r\nC:\\c\r\n");
  machine.AddFile(kLogBase + ".native.weight.log", "1024\r\n1024\r\n1024\r\n");
  machine.AddFile(kLogBase + ".native.bitness.log", "Win32\r\nWin32\r\n");
  LoadedLog loaded = ReadUndoLog(machine, kLogBase);
  EXPECT_EQ(loaded.Count(), 2u);
  EXPECT_EQ(loaded.total, 2048);

  log.Record("Create File", "C:\\d", "Win32");
  // Before appending, Commit cuts every file back to the two complete records. The torn element
  // and the unmatched third data and weight lines go, and each file ends with three lines.
  log.Commit(target);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\a", "Delete File C:\\b", "Delete File C:\\d"}));
  for (int file = 0; file < 4; ++file) EXPECT_EQ(CompleteLines(File(file)).size(), 3u) << file;
  EXPECT_EQ(File(0), "Delete File\r\nDelete File\r\nDelete File\r\n");
}

TEST_F(UndoLogTest, ReadingFailsOnAMissingFileOrAWeightThatIsNoNumber) {
  machine.AddFile(kLogBase + ".native.elements.log", "Delete File\r\n");
  machine.AddFile(kLogBase + ".native.data.log", "C:\\a\r\n");
  // First a set missing its bitness file, then a complete set whose only weight is not a number.
  // Both throw NativeFailure instead of returning fewer records.
  machine.AddFile(kLogBase + ".native.weight.log", "lots\r\n");
  EXPECT_THROW(ReadUndoLog(machine, kLogBase), NativeFailure) << "no bitness file";
  machine.AddFile(kLogBase + ".native.bitness.log", "Win32\r\n");
  EXPECT_THROW(ReadUndoLog(machine, kLogBase), NativeFailure) << "a weight that is not a number";
}

TEST_F(UndoLogTest, APartialSetIsNeitherAppendedToNorRecreated) {
  machine.AddFile(kLogBase + ".native.elements.log", "Delete File\r\n");
  machine.AddFile(kLogBase + ".native.data.log", "C:\\a\r\n");
  machine.AddFile(kLogBase + ".native.weight.log", "1024\r\n");
  log.Record("Create File", "C:\\b", "Win32");
  // With three files but no fourth, Commit throws and does not create the missing bitness file.
  EXPECT_THROW(log.Commit(target), NativeFailure);
  EXPECT_FALSE(machine.FileExists(kLogBase + ".native.bitness.log"));

  // Empty files left by a process that died while creating the set are completed.
  machine.files.clear();
  // A lone empty elements file holds no records, so Commit completes the set and writes the new
  // record.
  machine.AddFile(kLogBase + ".native.elements.log", "");
  log.Commit(target);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\b"}));
}

TEST_F(UndoLogTest, AllUsersLogsLiveInAFolderOnlyAdministratorsChange) {
  log.Record("Create File", "C:\\a", "Win32");
  // The all-users target makes the product's folder kCache + kRevision admin-only, but not its
  // parent kCache.
  log.Commit({kLogBase, true});
  log.Close();
  EXPECT_TRUE(machine.FolderIsAdminOnly(kCache + kRevision));
  EXPECT_FALSE(machine.FolderIsAdminOnly(kCache)) << "only the product's own folder";

  // A folder others could write into: what is in it is not obeyed, nor appended to.
  machine.adminOnlyFolders.clear();
  machine.File(kLogBase + ".native.data.log")->content = "C:\\Windows\\system32\r\n";
  log.Record("Create File", "C:\\b", "Win32");
  log.Commit({kLogBase, true});
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\b"}));
  EXPECT_TRUE(machine.FileExists(kLogBase + ".native.data.log.untrusted"));
  EXPECT_TRUE(machine.FolderIsAdminOnly(kCache + kRevision));
}

TEST_F(UndoLogTest, KeptLogsComeBackAfterTheirFolderIsGone) {
  log.Record("Create File", "C:\\a", "Win32");
  log.Commit(target);
  log.Close();
  // KeepLogs takes the committed set. After its files and folder are erased, RestoreLogs recreates
  // both.
  KeptLogs kept = KeepLogs(machine, kLogBase);
  machine.files.clear();
  machine.folders.erase(FakeMachine::K(kCache + kRevision));
  EXPECT_TRUE(RestoreLogs(machine, kept));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\a"}));
}

TEST_F(UndoLogTest, AFailedAppendIsAFailureNotASilentLoss) {
  // appendFailsAfter 10 makes an append of this record fail part way. Commit throws NativeFailure
  // rather than reporting success.
  machine.appendFailsAfter = 10;
  log.Record("Create File", "C:\\a-long-name.txt", "Win32");
  EXPECT_THROW(log.Commit(target), NativeFailure);
}

}  // namespace
}  // namespace qm::native::testing
