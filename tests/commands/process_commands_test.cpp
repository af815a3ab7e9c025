/*
 * Tests the process commands (Run Program, Run Program As, Check and Terminate Process, Terminate
 * Program, Check Service and System Tray) through the ProcessCommandsTest fixture. Each test
 * builds a script from SetVar and Cmd steps and runs it on a platform whose onRun and onRunAs
 * callbacks return a RunResult. The platform records runs, working folders, ended processes, close
 * requests, service queries and tray calls. Assertions read those records together with script
 * variables through Var and the session's exit code.
 */
#include "commands/process_commands.h"

#include "process_test_support.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::FakeProgram;
using testing::ProcessCommandsTest;
using testing::SetVar;
using testing::Started;

// --- Run Program ----------------------------------------------------------------------

TEST_F(ProcessCommandsTest, RunProgramRunsInItsFolderAndStoresTheExitCode) {
  // Parameters are program, hidden, arguments, wait and exit-code target. Expanding $DIR$ gives
  // "C:\Tools\\app.exe", whose doubled backslash folds to one. The folder is the program path up
  // to its last backslash.
  platform.onRun = [](const RunJob&) { return Started(-1073741819); };
  Run({SetVar("DIR", "C:\\Tools\\"),
       Cmd("Run Program", {"$DIR$\\app.exe", "TRUE", "/x \"$DIR$\\\\y\"", "TRUE", "code"})});
  ASSERT_EQ(platform.runs.size(), 1u);
  const RunJob& job = platform.runs[0];
  EXPECT_EQ(job.program, "C:\\Tools\\app.exe");
  EXPECT_EQ(job.folder, "C:\\Tools\\");
  EXPECT_EQ(job.arguments, "/x \"C:\\Tools\\\\y\"") << "three backslashes fold to two";
  EXPECT_TRUE(job.hidden);
  EXPECT_TRUE(job.wait);
  EXPECT_EQ(platform.runFolders[0], "C:\\Tools\\") << "the program runs from its own folder";
  EXPECT_EQ(platform.currentFolder, "C:\\start\\") << "the current folder is put back";
  EXPECT_EQ(Var("CODE"), "-1073741819") << "a crash code is stored as a signed number";
}

TEST_F(ProcessCommandsTest, RunProgramWithoutTargetStoresNothing) {
  // With wait FALSE and an empty target nothing is stored. A bare file name has no folder to
  // change into.
  platform.onRun = [](const RunJob&) { return Started(7); };
  Run({Cmd("Run Program", {"notepad.exe", "FALSE", "", "FALSE", ""})});
  ASSERT_EQ(platform.runs.size(), 1u);
  EXPECT_FALSE(platform.runs[0].wait);
  EXPECT_EQ(platform.runFolders[0], "C:\\start\\") << "a program without a folder leaves the current folder alone";
}

// The cancel protocol after a run the user cancelled.
TEST_F(ProcessCommandsTest, CancelledRunFollowsTheCancelProtocol) {
  struct Case {
    const char* abortOnError;
    bool silent;
    const char* abortedBefore;
    bool boxShown;
    bool scriptGoesOn;
    const char* code;  // the exit-code variable afterwards
  };
  // The run callback sets KUVO_IsCancelled and reports the run as cancelled. With ABORTONERROR
  // TRUE the box shows and the script stops before the code is stored. With FALSE the code -314 is
  // stored, the script goes on and ABORTEDONERROR becomes TRUE. The box is left out in silent runs
  // and when ABORTEDONERROR was already TRUE. The start folder is put back in every case.
  const Case cases[] = {
      {"TRUE", false, "FALSE", true, false, "unset"},
      {"FALSE", false, "FALSE", true, true, "-314"},
      {"FALSE", true, "FALSE", false, true, "-314"},
      {"FALSE", false, "TRUE", false, true, "-314"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ABORTONERROR=") + c.abortOnError + " silent=" + std::to_string(c.silent) +
                 " ABORTEDONERROR=" + c.abortedBefore);
    platform = {};
    session.silent = c.silent;
    platform.onRun = [&](const RunJob&) {
      vars.SetVariable("KUVO_IsCancelled", "TRUE", "test");
      RunResult r = Started(0);
      r.cancelled = true;
      return r;
    };
    Run({SetVar("CODE", "unset"), SetVar("ABORTONERROR", c.abortOnError), SetVar("ABORTEDONERROR", c.abortedBefore),
         Cmd("Run Program", {"C:\\app.exe", "FALSE", "", "TRUE", "CODE"}), SetVar("AFTER", "ran")});
    EXPECT_EQ(platform.errors.size(), c.boxShown ? 1u : 0u);
    if (c.boxShown) {
      EXPECT_EQ(platform.errors[0], "Setup cancelled");
    }
    EXPECT_EQ(Var("AFTER") == "ran", c.scriptGoesOn);
    EXPECT_EQ(Var("CODE"), c.code);
    if (c.scriptGoesOn) {
      EXPECT_EQ(Var("ABORTEDONERROR"), "TRUE");
    }
    EXPECT_EQ(platform.currentFolder, "C:\\start\\");
  }
}

// --- Run Program As ------------------------------------------------------------------------

TEST_F(ProcessCommandsTest, RunProgramAsTakesCredentialsAsWritten) {
  platform.onRunAs = [] { return Started(3); };
  // Parameters are program, folder, arguments, show mode, user, password, domain, target, wait and
  // environment. Path-like fields fold doubled backslashes, "CORP\\" to "CORP\"; the password
  // keeps every backslash from both the variable and the literal. $NEWLINE$ in the environment
  // becomes CR LF.
  Run({SetVar("PW", "se\\\\cret"),
       Cmd("Run Program As", {"C:\\Tools\\\\app.exe", "C:\\Work\\", "-a", "3", "CORP\\\\admin", "$PW$\\\\x", "CORP\\\\",
                              "CODE", "TRUE", "A=1$NEWLINE$B=2"})});
  ASSERT_EQ(platform.runAsCalls.size(), 1u);
  const auto& call = platform.runAsCalls[0];
  EXPECT_EQ(call.program, "C:\\Tools\\app.exe");
  EXPECT_EQ(call.folder, "C:\\Work\\");
  EXPECT_EQ(call.user, "CORP\\\\admin") << "a user name is expanded, not folded like a path";
  EXPECT_EQ(call.password, "se\\\\cret\\\\x") << "every backslash of a password survives";
  EXPECT_EQ(call.domain, "CORP\\");
  EXPECT_EQ(call.showMode, 3);
  EXPECT_TRUE(call.wait);
  EXPECT_EQ(call.environment, "A=1\r\nB=2");
  EXPECT_EQ(platform.runFolders[0], "C:\\Work\\");
  EXPECT_EQ(platform.currentFolder, "C:\\start\\");
  EXPECT_EQ(Var("CODE"), "3");
}

TEST_F(ProcessCommandsTest, RunProgramAsReportsDeElevationFailures) {
  platform.onRunAs = [] {
    RunResult r;
    r.start = RunStart::ShellProcessUnavailable;
    return r;
  };
  // $KUVO_UAC$ as the user arrives as kDeElevatedUser, and a ShellProcessUnavailable start stores
  // -7 in the target.
  Run({Cmd("Run Program As", {"C:\\app.exe", "", "", "0", "$KUVO_UAC$", "", "", "CODE", "TRUE", ""})});
  ASSERT_EQ(platform.runAsCalls.size(), 1u);
  EXPECT_EQ(platform.runAsCalls[0].user, std::string(kDeElevatedUser));
  EXPECT_EQ(Var("CODE"), "-7");
}

TEST_F(ProcessCommandsTest, RunProgramAsWithAShowModeThatIsNoNumberIsARunTimeError) {
  // The show mode must parse as an integer. "max" stops the script before any call and sets exit
  // code 11.
  Run({Cmd("Run Program As", {"C:\\app.exe", "", "", "max", "", "", "", "CODE", "TRUE", ""}), SetVar("AFTER", "ran")});
  EXPECT_TRUE(platform.runAsCalls.empty());
  EXPECT_EQ(Var("AFTER"), "");
  EXPECT_EQ(session.exitCode, 11);
}

// --- Processes and windows ------------------------------------------------------------------

TEST_F(ProcessCommandsTest, CheckProcessComparesExecutableNamesIgnoringCase) {
  // Only the file-name part of each entry is compared, without case, so a full path matches too.
  platform.processes = {{1, "setup.exe"}, {20, "C:\\Windows\\NOTEPAD.EXE"}};
  Run({Cmd("Check Process", {"notepad.exe", "A"}), Cmd("Check Process", {"calc.exe", "B"}),
       Cmd("Check Process", {"Setup.exe", "C"})});
  EXPECT_EQ(Var("A"), "TRUE");
  EXPECT_EQ(Var("B"), "FALSE");
  EXPECT_EQ(Var("C"), "TRUE") << "the engine's own process is a running process too";
}

TEST_F(ProcessCommandsTest, TerminateProcessEndsOthersNeverTheEngine) {
  struct Case {
    const char* what;
    const char* name;
    std::vector<ProcessEntry> processes;
    std::set<uint32_t> unkillable;
    std::vector<uint32_t> ended;
    const char* result;
  };
  // The engine's own process is never ended. Each run ends at most the first other match. The
  // result is TRUE only when no process with the name is left. A process in unkillable is tried,
  // so it shows in ended, but it stays and gives FALSE.
  const Case cases[] = {
      {"not running: nothing is touched", "app.exe", {{1, "setup.exe"}}, {}, {}, "TRUE"},
      {"only the engine has the name", "setup.exe", {{1, "setup.exe"}}, {}, {}, "TRUE"},
      {"one process", "app.exe", {{1, "setup.exe"}, {5, "app.exe"}}, {}, {5}, "TRUE"},
      {"two processes: the first ends, one remains", "app.exe", {{5, "app.exe"}, {6, "APP.EXE"}}, {}, {5}, "FALSE"},
      {"it cannot be ended", "app.exe", {{5, "app.exe"}}, {5}, {5}, "FALSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    platform.processes = c.processes;
    platform.unkillable = c.unkillable;
    Run({Cmd("Terminate Process", {c.name, "R"})});
    EXPECT_EQ(platform.ended, c.ended);
    EXPECT_EQ(Var("R"), c.result);
  }
  platform = {};
  platform.processes = {{5, "app.exe"}};
  Run({Cmd("Terminate Process", {"app.exe", ""})});
  EXPECT_EQ(platform.ended, std::vector<uint32_t>{5}) << "without a target the process is still ended";
}

TEST_F(ProcessCommandsTest, TerminateProgramAsksTheFirstMatchingWindowTenTimes) {
  // Three windows where the first NotepadClass window matches; the second argument "Other" matches
  // only window 3 by its title. The matched window gets exactly ten close requests.
  platform.windows = {{1, "Shell_TrayWnd", "Taskbar"},
                      {2, "NotepadClass", "Untitled - Notepad"},
                      {3, "NotepadClass", "Other - Notepad"}};
  Run({Cmd("Terminate Program", {"Notepad", "Notepad"})});
  EXPECT_EQ(platform.closeRequests, std::vector<uintptr_t>(10, 2));
  platform.closeRequests.clear();
  Run({Cmd("Terminate Program", {"", "Other"}), Cmd("Terminate Program", {"notepad", ""}),
       Cmd("Terminate Program", {"", ""})});
  EXPECT_EQ(platform.closeRequests, std::vector<uintptr_t>(10, 3)) << "matching is case-sensitive; empty asks nothing";
}

TEST_F(ProcessCommandsTest, CheckServiceNamesTheState) {
  // States 4 and 7 read RUNNING and PAUSED. A missing service, or state 9 outside 1 to 7, reads
  // NOTINSTALLED. Names are found without case against the upper-case entries, and each query
  // records the first argument and the name as written, joined by "|".
  platform.services = {{"SPOOLER", 4}, {"PAUSER", 7}, {"ODD", 9}};
  Run({Cmd("Check Service", {"", "Spooler", "A"}), Cmd("Check Service", {"HOST", "Pauser", "B"}),
       Cmd("Check Service", {"", "Missing", "C"}), Cmd("Check Service", {"", "Odd", "D"})});
  EXPECT_EQ(Var("A"), "RUNNING");
  EXPECT_EQ(Var("B"), "PAUSED");
  EXPECT_EQ(Var("C"), "NOTINSTALLED");
  EXPECT_EQ(Var("D"), "NOTINSTALLED");
  EXPECT_EQ(platform.serviceQueries[1], "HOST|Pauser");
  for (int state = 1; state <= 7; ++state) EXPECT_NE(ServiceStateName(state), "NOTINSTALLED");
  EXPECT_EQ(ServiceStateName(3), "STOPPING");
  EXPECT_EQ(ServiceStateName(5), "CONTINUE_PENDING");
}

// --- Notification area ------------------------------------------------------------------------

TEST_F(ProcessCommandsTest, SystemTrayAppliesItsFlagsInOrder) {
  // The four flags are hide, icon, restore and remove. The first command yields all four recorded
  // calls in order; the second yields none.
  Run({Cmd("System Tray", {"TRUE", "TRUE", "TRUE", "TRUE"}), Cmd("System Tray", {"true", "-1", "", "FALSE"})});
  EXPECT_EQ(platform.trayCalls, (std::vector<std::string>{"hide+icon", "icon", "restore", "remove"}))
      << "only the exact text TRUE counts";
  platform.trayCalls.clear();
  session.silent = true;
  // A silent run with hide and icon set records only "hide".
  Run({Cmd("System Tray", {"TRUE", "TRUE", "", ""})});
  EXPECT_EQ(platform.trayCalls, std::vector<std::string>{"hide"}) << "a silent run hides but shows no icon";
}

}  // namespace
}  // namespace qm
