/*
 * Tests how the startup entry used to resume after a restart is built, and how the reboot commands
 * end a script against the fake process platform. MakeResumeEntry picks the hive and key and
 * quotes the program path ahead of its arguments. The reboot commands set the session exit code
 * and stop the script; the resume variants write their entry first and, when no entry can be named
 * or written, end with a run-time error instead of restarting.
 */
#include "commands/restart_commands.h"

#include "script/resume_entry.h"

#include "process_test_support.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::ProcessCommandsTest;
using testing::SetVar;

TEST(ResumeEntryTest, NameKeyHiveAndQuotedData) {
  struct Case {
    const char* what;
    ResumeRequest request;
    Hive hive;
    const char* key;
    const char* data;
  };
  const char* runOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  const char* run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string code = "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}";
  // A login entry goes under Run and others under RunOnce; all users picks the machine hive,
  // except that a command line with variables keeps the entry in the current user's hive. The
  // program path is always quoted.
  const Case cases[] = {
      {"current user, with switches",
       {false, false, code, "C:\\My Setup\\setup.exe", "/s /l=c:\\log.txt", false},
       Hive::CurrentUser,
       runOnce,
       "\"C:\\My Setup\\setup.exe\" /s /l=c:\\log.txt"},
      {"all users, no command line",
       {false, true, code, "C:\\setup.exe", "", false},
       Hive::LocalMachine,
       runOnce,
       "\"C:\\setup.exe\""},
      {"all users, login entry",
       {true, true, code, "C:\\setup.exe", "/s", false},
       Hive::LocalMachine,
       run,
       "\"C:\\setup.exe\" /s"},
      {"all users with variables on the command line: kept from other users",
       {false, true, code, "C:\\setup.exe", "PASSWORD=x\\\\y", true},
       Hive::CurrentUser,
       runOnce,
       "\"C:\\setup.exe\" PASSWORD=x\\\\y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResumeEntry entry = MakeResumeEntry(c.request);
    EXPECT_EQ(entry.hive, c.hive);
    EXPECT_EQ(entry.key, c.key);
    // The value name is the product code's first group, taken after its opening brace.
    EXPECT_EQ(entry.name, "6F1C2A4E");
    EXPECT_EQ(entry.data, c.data);
  }
  // An empty code, fewer than eight characters after the brace, or no brace at all each give an
  // empty name.
  EXPECT_EQ(ResumeValueName(""), "");
  EXPECT_EQ(ResumeValueName("{1234567"), "");
  EXPECT_EQ(ResumeValueName("12345678-0000"), "") << "no brace, no name";
}

TEST_F(ProcessCommandsTest, RebootEndsTheScriptWithTheRestartExitCode) {
  // Whether or not the platform refuses the restart, the script stops after the command and only
  // the exit code differs; a plain reboot writes no registry entry.
  for (bool refused : {false, true}) {
    // The fixture keeps the fake across Run calls, so each case starts from a fresh one.
    platform = {};
    platform.restartRefused = refused;
    session.exitCode = 0;
    Run({Cmd("Reboot Computer", {}), SetVar("AFTER", "ran")});
    EXPECT_EQ(platform.restarts, 1);
    EXPECT_EQ(Var("AFTER"), "") << "the script ends";
    EXPECT_EQ(session.exitCode, refused ? 3010 : 1641);
    EXPECT_TRUE(platform.registryWrites.empty());
  }
}

TEST_F(ProcessCommandsTest, RebootAndResumeWritesTheEntryFirst) {
  // A blank in the program path shows the quoting in the written data.
  session.programPath = "C:\\Down loads\\setup.exe";
  session.commandLineTail = "/s";
  // With ALLUSERS FALSE the entry goes to the current user's RunOnce key and is written before the
  // single restart.
  Run({SetVar("ALLUSERS", "FALSE"), Cmd("Reboot and Resume", {}), SetVar("AFTER", "ran")});
  ASSERT_EQ(platform.registryWrites.size(), 1u);
  const auto& write = platform.registryWrites[0];
  EXPECT_EQ(write.hive, Hive::CurrentUser);
  EXPECT_EQ(write.key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  EXPECT_EQ(write.name, "11111111");
  EXPECT_EQ(write.data, "\"C:\\Down loads\\setup.exe\" /s");
  EXPECT_EQ(platform.restarts, 1);
  EXPECT_EQ(Var("AFTER"), "");

  platform = {};
  // Once a wrapper path is set, the entry starts that package rather than the running program,
  // keeping the path's case as given.
  session.wrapperPath = "c:\\down loads\\package.exe";
  session.commandLineTail = "";
  Run({SetVar("ALLUSERS", "TRUE"), Cmd("Reboot and Login", {})});
  ASSERT_EQ(platform.registryWrites.size(), 1u);
  EXPECT_EQ(platform.registryWrites[0].hive, Hive::LocalMachine);
  EXPECT_EQ(platform.registryWrites[0].key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(platform.registryWrites[0].data, "\"c:\\down loads\\package.exe\"") << "the package the user started";
}

TEST_F(ProcessCommandsTest, RebootAndResumeWithoutAnEntryDoesNotRestart) {
  struct Case {
    const char* what;
    std::string productCode;
    bool registryFails;
  };
  // With no product code the entry has no name, and a failing registry write also stops the
  // command; neither case restarts, and each ends with exit code 11.
  const Case cases[] = {{"no product code to name it", "", false},
                        {"the entry cannot be written", "{11111111-2222-3333-4444-555555555555}", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    platform.registryFails = c.registryFails;
    session.exitCode = 0;
    Run({SetVar("PRODUCTCODE", c.productCode), Cmd("Reboot and Resume", {})});
    EXPECT_EQ(platform.restarts, 0);
    EXPECT_TRUE(platform.registryWrites.empty());
    EXPECT_EQ(session.exitCode, 11) << "a run-time error";
  }
}

}  // namespace
}  // namespace qm
