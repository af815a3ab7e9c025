/*
 * Tests the file commands by running small scripts through CommandRun against an in-memory
 * FakeFilePlatform and a FakeWorkerPort that runs worker jobs on the calling thread. The fixture
 * registers the commands with both fakes. Each Run executes a list of commands. Tests then check
 * the resulting variables, the fake's file contents and attributes, the progress reports the port
 * recorded, and the "Setup cancelled" boxes. Cancellation cases drive the port's
 * cancelAfterReports and giveUp switches and read run.services.rollbacks to see whether the script
 * was ended.
 */
#include "commands/file_commands.h"

#include <gtest/gtest.h>

#include "command_run.h"
#include "fake_file_platform.h"
#include "fake_worker_port.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::CommandRun;
using testing::FakeFilePlatform;
using testing::FakeWorkerPort;
using testing::SetVar;

class FileCommandsTest : public ::testing::Test {
 protected:
  // Registration is handed to CommandRun as a lambda that captures this, so the commands use the
  // fixture's fs and port by reference.
  FileCommandsTest() : run([this](CommandTable& table) { RegisterFileCommands(table, fs, port); }) {}

  TVariableManager& Run(std::vector<testing::TestCommand> commands) { return run.Run(std::move(commands)); }

  FakeFilePlatform fs;
  CommandRun run;
  // Declared after run because it binds to run.vars, which must already be constructed.
  FakeWorkerPort port{run.vars};
};

TEST_F(FileCommandsTest, DoesFileFolderExistTellsFilesFromFolders) {
  fs.AddFolder("C:\\app");
  fs.AddFile("C:\\app\\a.exe");
  // The third argument picks a file (TRUE) or a folder (FALSE). "-1" makes a folder test FALSE, so
  // it is not taken as FALSE. The doubled backslash in R1 still finds the file.
  Run({
      SetVar("D", "C:\\app"),
      Cmd("Does File/Folder Exist", {"R1", "$D$\\\\a.exe", "TRUE"}),
      Cmd("Does File/Folder Exist", {"R2", "$D$\\a.exe", "FALSE"}),
      Cmd("Does File/Folder Exist", {"R3", "$D$", "FALSE"}),
      Cmd("Does File/Folder Exist", {"R4", "$D$", "-1"}),
      Cmd("Does File/Folder Exist", {"R5", "C:\\none", "TRUE"}),
  });
  EXPECT_EQ(run.vars.Get("R1"), "TRUE");
  EXPECT_EQ(run.vars.Get("R2"), "FALSE");
  EXPECT_EQ(run.vars.Get("R3"), "TRUE");
  EXPECT_EQ(run.vars.Get("R4"), "FALSE");
  EXPECT_EQ(run.vars.Get("R5"), "FALSE");
}

TEST_F(FileCommandsTest, FileVersionsAreReadAndCompared) {
  fs.AddFile("C:\\v1234.dll").version = FileVersion{1, 2, 3, 4};
  fs.AddFile("C:\\v2.dll").version = FileVersion{2, 0, 0, 0};
  fs.AddFile("C:\\plain.txt");
  struct Case {
    std::string file, flag, referenceFile, referenceText, expected;
  };
  const Case cases[] = {
      {"C:\\v1234.dll", "FALSE", "", "1.2.3.4", "FALSE"},  // equal is not higher
      {"C:\\v1234.dll", "FALSE", "", "1.2.3", "TRUE"},     // a missing build counts as 0
      {"C:\\v1234.dll", "FALSE", "", "1.2.3.5", "FALSE"},
      {"C:\\v1234.dll", "FALSE", "", "1.10", "FALSE"},     // numbers, not text
      {"C:\\v1234.dll", "FALSE", "", "1.2.3.x", "TRUE"},   // a last part that is no number is 0
      {"C:\\v1234.dll", "FALSE", "", "", "TRUE"},
      {"C:\\v1234.dll", "TRUE", "C:\\v2.dll", "", "FALSE"},
      {"C:\\v2.dll", "TRUE", "C:\\v1234.dll", "", "TRUE"},
      {"C:\\v2.dll", "TRUE", "C:\\missing.dll", "", "TRUE"},
      {"C:\\missing.dll", "FALSE", "", "0.0.0.0", "FALSE"},
  };
  for (const Case& c : cases) {
    Run({Cmd("Check File Version", {"HIGHER", c.file, c.flag, c.referenceFile, c.referenceText})});
    EXPECT_EQ(run.vars.Get("HIGHER"), c.expected) << c.file << " against " << c.referenceFile << c.referenceText;
    // None of these cases, malformed trailing parts included, may raise a script error.
    EXPECT_EQ(run.Error(), "");
  }
  // An output name written as "$V1$" stores into V1. Files without a version resource, and missing
  // files, read as 0.0.0.0.
  Run({Cmd("Get File Version", {"C:\\v1234.dll", "$V1$"}), Cmd("Get File Version", {"C:\\plain.txt", "V2"}),
       Cmd("Get File Version", {"C:\\missing.dll", "V3"})});
  EXPECT_EQ(run.vars.Get("V1"), "1.2.3.4");
  EXPECT_EQ(run.vars.Get("V2"), "0.0.0.0");
  EXPECT_EQ(run.vars.Get("V3"), "0.0.0.0");
}

TEST_F(FileCommandsTest, AReferenceVersionWithABadInnerPartIsARunTimeError) {
  fs.AddFile("C:\\v.dll").version = FileVersion{1, 0, 0, 0};
  // A bad inner part, unlike a bad last part, stops the script, so AFTER is never set.
  Run({Cmd("Check File Version", {"HIGHER", "C:\\v.dll", "FALSE", "", "1.x.3"}), SetVar("AFTER", "ran")});
  EXPECT_NE(run.Error().find("component 'x'"), std::string::npos) << run.Error();
  EXPECT_EQ(run.vars.Get("AFTER"), "");
}

TEST_F(FileCommandsTest, DiskSpaceOfAFolderNotCreatedYetIsItsVolumes) {
  fs.AddFolder("C:");
  fs.AddFolder("C:\\Program Files");
  // spaces keys are upper case. Flag TRUE reads the pair's first number and FALSE its second, for
  // example 1000 and 5000 for Program Files.
  fs.spaces["C:\\PROGRAM FILES"] = {1000, 5000};
  fs.spaces["C:"] = {7, 9};
  fs.AddFolder("\\\\server\\share");
  fs.spaces["\\\\SERVER\\SHARE"] = {11, 22};
  // The root of the current drive.
  fs.AddFolder("\\");
  fs.spaces[""] = {3, 4};
  struct Case {
    std::string path, flag, expected;
  };
  const Case cases[] = {
      {"C:\\Program Files", "TRUE", "1000"},
      {"C:\\Program Files\\", "FALSE", "5000"},
      {"C:\\Program Files\\Vendor\\Product\\", "TRUE", "1000"},  // the deepest part that exists
      {"C:\\nothing\\here", "FALSE", "9"},
      {"\\\\server\\share\\new\\folder", "TRUE", "11"},
      // A share that cannot be reached has no space, whatever the current drive has.
      {"\\\\gone\\share\\folder", "TRUE", "0"},
      {"\\\\gone\\share", "FALSE", "0"},
      {"\\\\gone", "TRUE", "0"},
      {"Q:\\no\\volume", "TRUE", "0"},
      {"", "TRUE", "0"},
  };
  for (const Case& c : cases) {
    Run({SetVar("TARGETDIR", c.path), Cmd("Check Disk Space", {"$SPACE$", "$TARGETDIR$", c.flag})});
    EXPECT_EQ(run.vars.Get("SPACE"), c.expected) << c.path;
  }
}

TEST_F(FileCommandsTest, ReadFromTextFileLineByLineAndAllAtOnce) {
  fs.AddFile("C:\\three.txt", "one\r\ntwo\r\nthree\r\n");
  // Repeated reads of the same file step through its lines. Reading the last line sets the end
  // flag. The next read starts over at the first line.
  Run({
      Cmd("Read from Text File", {"C:\\three.txt", "L1", "E1"}),
      Cmd("Read from Text File", {"C:\\three.txt", "L2", "E2"}),
      Cmd("Read from Text File", {"C:\\three.txt", "L3", "E3"}),
      Cmd("Read from Text File", {"C:\\three.txt", "L4", "E4"}),
      Cmd("Read from Text File", {"#READALL\\C:\\three.txt", "ALL", "EALL"}),
      SetVar("KEPT", "unchanged"),
      Cmd("Read from Text File", {"C:\\missing.txt", "KEPT", "EMISSING"}),
      Cmd("Read from Text File", {"C:\\three.txt", "NOEND", ""}),
  });
  EXPECT_EQ(run.vars.Get("L1") + "|" + run.vars.Get("E1"), "one|FALSE");
  EXPECT_EQ(run.vars.Get("L2") + "|" + run.vars.Get("E2"), "two|FALSE");
  EXPECT_EQ(run.vars.Get("L3") + "|" + run.vars.Get("E3"), "three|TRUE");
  EXPECT_EQ(run.vars.Get("L4") + "|" + run.vars.Get("E4"), "one|FALSE");
  EXPECT_EQ(run.vars.Get("ALL") + "|" + run.vars.Get("EALL"), "two$NEWLINE$three|TRUE");
  // A missing file leaves the target variable as it was and reports the end.
  EXPECT_EQ(run.vars.Get("KEPT") + "|" + run.vars.Get("EMISSING"), "unchanged|TRUE");
  // An empty end-flag name still reads. It starts over because READALL reached the end.
  EXPECT_EQ(run.vars.Get("NOEND"), "one");
}

TEST_F(FileCommandsTest, WriteToTextFileAppendsPrependsAndRestartsAReader) {
  fs.AddFolder("C:\\logs");
  fs.AddFile("C:\\logs\\a.txt", "first\r\nsecond\r\n").readOnly = true;
  // Writing restarts the reader, so R2 gets "first" again. Flag TRUE (here "true" through $FLAG$)
  // prepends and FALSE appends. Paths match without regard to case, and a read-only file is still
  // written.
  Run({
      Cmd("Read from Text File", {"C:\\logs\\a.txt", "R1", ""}),
      Cmd("Write to Text File", {"C:\\logs\\a.txt", "last", "FALSE"}),
      Cmd("Read from Text File", {"C:\\logs\\a.txt", "R2", ""}),
      SetVar("FLAG", "true"),
      Cmd("Write to Text File", {"C:\\logs\\A.TXT", "top$NEWLINE$next", "$FLAG$"}),
      Cmd("Write to Text File", {"C:\\logs\\new.txt", "only", "TRUE"}),
  });
  EXPECT_EQ(run.vars.Get("R1"), "first");
  EXPECT_EQ(run.vars.Get("R2"), "first");
  // $NEWLINE$ becomes CRLF, and every written line ends in CRLF.
  EXPECT_EQ(fs.Content("C:\\logs\\a.txt"), "top\r\nnext\r\nfirst\r\nsecond\r\nlast\r\n");
  EXPECT_EQ(fs.Content("C:\\logs\\new.txt"), "only\r\n");
  EXPECT_EQ(run.vars.Get("LASTERROR"), "");
}

TEST_F(FileCommandsTest, WriteToTextFileKeepsTheAttributesOfAFileItCouldNotSave) {
  fs.AddFolder("C:\\logs");
  FakeFilePlatform::Node& file = fs.AddFile("C:\\logs\\a.txt", "first\r\n");
  file.readOnly = true;
  file.hidden = true;
  fs.writesFail = true;
  Run({Cmd("Write to Text File", {"C:\\logs\\a.txt", "last", "FALSE"})});
  EXPECT_EQ(fs.Content("C:\\logs\\a.txt"), "first\r\n");
  // 3 is the read-only bit (1) plus the hidden bit (2).
  EXPECT_EQ(fs.Attributes("C:\\logs\\a.txt"), 3u) << "read-only and hidden put back";

  fs.writesFail = false;
  Run({Cmd("Write to Text File", {"C:\\logs\\a.txt", "last", "FALSE"})});
  EXPECT_EQ(fs.Content("C:\\logs\\a.txt"), "first\r\nlast\r\n");
  EXPECT_EQ(fs.Attributes("C:\\logs\\a.txt"), 0u) << "a saved file's attributes are normal";
}

// Each case is a file that is locked, one holding wide-text bytes, one holding executable bytes,
// or a folder under a .txt name. Each is refused with its path in LASTERROR and no script error.
// fs.writes staying empty shows no write was even tried.
TEST_F(FileCommandsTest, WriteToTextFileNeverOverwritesWhatItCannotRead) {
  fs.AddFolder("C:\\f");
  fs.AddFile("C:\\f\\locked.txt", "precious\r\n").unreadable = true;
  fs.AddFile("C:\\f\\wide.txt", std::string("\xFF\xFEh\0i\0", 6));
  fs.AddFile("C:\\f\\tool.exe", std::string("MZ\0\0", 4));
  fs.AddFolder("C:\\f\\folder.txt");
  for (const char* path : {"C:\\f\\locked.txt", "C:\\f\\wide.txt", "C:\\f\\tool.exe", "C:\\f\\folder.txt"}) {
    std::string before = fs.Content(path);
    Run({Cmd("Write to Text File", {path, "one line", "FALSE"})});
    EXPECT_EQ(fs.Content(path), before) << path;
    EXPECT_NE(run.vars.Get("LASTERROR").find(path), std::string::npos) << run.vars.Get("LASTERROR");
    EXPECT_EQ(run.Error(), "");
  }
  EXPECT_TRUE(fs.writes.empty());
}

TEST_F(FileCommandsTest, DeleteFilesRecursiveEmptiesTheTreeButKeepsItsTop) {
  fs.AddFolder("C:\\top");
  fs.AddFolder("C:\\top\\a");
  fs.AddFolder("C:\\top\\a\\b");
  fs.AddFolder("C:\\top\\a\\b\\c");
  fs.AddFile("C:\\top\\a\\b\\c\\deep.tmp").readOnly = true;
  fs.AddFile("C:\\top\\a\\b\\mid.tmp");
  fs.AddFile("C:\\top\\a\\keep.txt");
  fs.AddFile("C:\\top\\top.tmp");
  fs.AddFolder("C:\\top\\empty");
  fs.AddLink("C:\\top\\link", "C:\\elsewhere");
  fs.AddFolder("C:\\elsewhere");
  fs.AddFile("C:\\elsewhere\\theirs.tmp");
  Run({Cmd("Delete Files Recursive", {"C:\\top\\*.tmp"})});
  // Every .tmp file at any depth goes, the read-only one included. Folders left empty (b, c,
  // empty) are removed. C:\top and a, which still holds keep.txt, stay.
  EXPECT_EQ(fs.Below("C:\\top"), (std::vector<std::string>{"C:\\top\\a", "C:\\top\\a\\keep.txt"}));
  EXPECT_TRUE(fs.FolderExists("C:\\top"));
  EXPECT_EQ(fs.Content("C:\\elsewhere\\theirs.tmp"), "");  // still there
  // The link's target keeps its file, and linksTouched stays empty, so the link was never
  // followed.
  EXPECT_TRUE(fs.linksTouched.empty());
}

TEST_F(FileCommandsTest, DeleteFilesRecursiveRefusesRootsAndEmptyFolders) {
  fs.AddFolder("C:");
  fs.AddFile("C:\\boot.tmp");
  for (const char* path : {"\\*.tmp", "C:\\*.tmp", "C:*.tmp", "*.tmp", "\\\\server\\share\\*.tmp", "\\\\server\\*.*"}) {
    // $UNSET$ expands to nothing, so the command sees the bare root, drive-relative,
    // current-folder or share-root pattern. Each is refused with LASTERROR set.
    Run({SetVar("UNSET", ""), Cmd("Delete Files Recursive", {std::string("$UNSET$") + path})});
    EXPECT_TRUE(fs.Has("C:\\boot.tmp")) << path;
    EXPECT_NE(run.vars.Get("LASTERROR"), "") << path;
  }
  // A folder below a share, and a relative sub-folder, are not refused.
  EXPECT_EQ(RecursiveDeleteRefusal("\\\\server\\share\\dir\\*.tmp"), "");
  EXPECT_EQ(RecursiveDeleteRefusal("data\\*.tmp"), "");
}

TEST_F(FileCommandsTest, FindAllFilesRunsOnAWorkerWithProgress) {
  fs.AddFolder("C:\\d");
  fs.AddFile("C:\\d\\a b.txt");
  fs.AddFile("C:\\d\\c.txt");
  fs.AddFile("C:\\d\\e.log");
  // "Set 64 Bit Mode" reaches the worker as bitness mode "x64".
  Run({Cmd("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}), Cmd("Find All Files", {"C:\\d\\*.txt", "TRUE", "FALSE", "$FOUND$"})});
  EXPECT_EQ(run.vars.Get("FOUND"), "\"C:\\d\\a b.txt\"|C:\\d\\c.txt");
  EXPECT_EQ(port.watchdogs, std::vector<std::string>{"tfafTimer"});
  EXPECT_EQ(port.bitnessModes, std::vector<std::string>{"x64"});
  // Entering a folder reports "$IGNORE$" with a folder count. Each file found reports its path
  // with position -1. Only paths with a space are quoted in FOUND.
  EXPECT_EQ(port.reports, (std::vector<std::string>{"$IGNORE$|1", "C:\\d\\a b.txt|-1", "C:\\d\\c.txt|-1"}));
  EXPECT_EQ(run.vars.Get("ABORTEDONERROR"), "FALSE");

  Run({Cmd("Find All Files", {"C:\\nothing\\*.txt", "FALSE", "FALSE", "FOUND"})});
  EXPECT_EQ(run.vars.Get("FOUND"), "");
}

TEST_F(FileCommandsTest, FindAllFilesPositionRollsOverAfterAHundredFolders) {
  fs.AddFolder("C:\\many");
  for (int i = 0; i < 101; ++i) fs.AddFolder("C:\\many\\f" + std::to_string(i));
  Run({Cmd("Find All Files", {"C:\\many\\*.*", "TRUE", "FALSE", "FOUND"})});
  // 101 sub-folders plus C:\many make 102 folder reports. The count runs 1 to 100, then wraps to
  // 0, so the 101st report is 0 and the 102nd is 1.
  ASSERT_EQ(port.reports.size(), 102u);
  EXPECT_EQ(port.reports[99], "$IGNORE$|100");
  EXPECT_EQ(port.reports[100], "$IGNORE$|0");
  EXPECT_EQ(port.reports[101], "$IGNORE$|1");
}

TEST_F(FileCommandsTest, ACancelledSearchStoresNoListThatLooksComplete) {
  fs.AddFolder("C:\\d");
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) fs.AddFile(std::string("C:\\d\\") + name);
  struct Case {
    std::string abortOnError, silent;
    bool giveUp;
    bool box, ended;
  };
  const Case cases[] = {
      {"FALSE", "FALSE", false, true, false},
      {"FALSE", "FALSE", true, true, false},
      {"FALSE", "TRUE", false, false, false},
      {"TRUE", "FALSE", false, true, true},
  };
  for (const Case& c : cases) {
    // The port cancels on its second report. Port fields and rollbacks are reset each time because
    // the fixture keeps them across Run calls.
    port.cancelAfterReports = 2;
    port.giveUp = c.giveUp;
    port.cancelBoxes.clear();
    port.reports.clear();
    run.services.rollbacks = 0;
    run.silent = c.silent == "TRUE";
    // Without abort-on-error, the script goes on and FOUND is cleared rather than left partial,
    // even if the watchdog gave up the worker. With it, the script ends and rolls back once.
    // Silent runs show no box.
    Run({SetVar("ABORTONERROR", c.abortOnError), SetVar("FOUND", "old"),
         Cmd("Find All Files", {"C:\\d\\*.txt", "FALSE", "FALSE", "FOUND"}), SetVar("AFTER", "ran")});
    std::string what = "abort on error " + c.abortOnError + ", silent " + c.silent;
    EXPECT_EQ(port.cancelBoxes.size(), c.box ? 1u : 0u) << what;
    EXPECT_EQ(run.vars.Get("AFTER"), c.ended ? "" : "ran") << what;
    EXPECT_EQ(run.services.rollbacks, c.ended ? 1 : 0) << what;
    if (!c.ended) {
      EXPECT_EQ(run.vars.Get("FOUND"), "") << what;
      EXPECT_EQ(run.vars.Get("ABORTEDONERROR"), "TRUE") << what;
    }
  }
}

TEST_F(FileCommandsTest, ACancelAfterAnEarlierCancelShowsNoSecondBox) {
  fs.AddFolder("C:\\d");
  fs.AddFile("C:\\d\\1.txt");
  // The cancel flag is already set, so the first search stops at once and shows the box. The
  // second shows none and stores an empty list.
  Run({SetVar("ABORTONERROR", "FALSE"), SetVar("KUVO_IsCancelled", "TRUE"),
       Cmd("Find All Files", {"C:\\d\\*.txt", "FALSE", "FALSE", "FIRST"}),
       Cmd("Find All Files", {"C:\\d\\*.txt", "FALSE", "FALSE", "SECOND"})});
  EXPECT_EQ(port.cancelBoxes.size(), 1u);
  EXPECT_EQ(run.vars.Get("SECOND"), "");
  EXPECT_EQ(run.vars.Get("ABORTEDONERROR"), "TRUE");
}

}  // namespace
}  // namespace qm
