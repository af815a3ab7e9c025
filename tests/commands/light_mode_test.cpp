/*
 * Tests "Run Light Mode Setup" and SettleLightModeRuns on the fake process platform. The command
 * moves the setup to its .nox name and writes the joined engine-and-script file under a .to name.
 * It then renames that file to the setup's name, copies the engine's library beside it if none is
 * there, runs it and puts everything back. onRun callbacks check the files while the run is in
 * progress. Later checks cover failed preparation, setups still running when the command ends
 * (settled afterwards), renames that fail, files still in use, and cancels.
 */
#include "commands/light_mode.h"

#include "process_test_support.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::FakeProgram;
using testing::ProcessCommandsTest;
using testing::Started;

constexpr const char* kSetup = "C:\\Media\\product.exe";
// Where the setup's own file waits while the joined file runs under its name.
constexpr const char* kOriginal = "C:\\Media\\product.exe.nox";
// The copy of the engine's library placed beside the setup for the run.
constexpr const char* kLibrary = "C:\\Media\\zyr.lib";

class LightModeTest : public ProcessCommandsTest {
 protected:
  // Also called by hand inside case loops, after platform = {} has reset the fake.
  void SetUp() override {
    platform.AddFile(kSetup, "script");
    platform.AddFile("C:\\engine\\zyr.lib", "library");
  }

  // The folder as it was before the command: the original under its name,
  // nothing else of ours.
  void ExpectPutBack() {
    EXPECT_EQ(platform.Content(kSetup), "script");
    EXPECT_FALSE(platform.Has(kOriginal));
    EXPECT_FALSE(platform.Has(kLibrary));
    EXPECT_FALSE(platform.Has(std::string(kSetup) + ".to"));
    EXPECT_EQ(platform.Content("C:\\engine\\zyr.lib"), "library") << "the engine's own library stays";
  }
};

TEST_F(LightModeTest, RunsTheJoinedSetupAndPutsTheOriginalBack) {
  platform.onRun = [&](const RunJob& job) {
    EXPECT_EQ(job.program, kSetup);
    EXPECT_EQ(job.arguments, "/s");
    EXPECT_FALSE(job.hidden);
    // The joined file is the engine image followed by the script.
    EXPECT_EQ(platform.Content(kSetup), "MZ-engine|script") << "the engine runs with the script behind it";
    EXPECT_EQ(platform.Content(kOriginal), "script");
    EXPECT_EQ(platform.Content(kLibrary), "library");
    return Started(5);
  };
  Run({Cmd("Run Light Mode Setup", {kSetup, "CODE", "/s", "TRUE"})});
  ASSERT_EQ(platform.runs.size(), 1u);
  EXPECT_EQ(Var("CODE"), "5");
  ExpectPutBack();
}

TEST_F(LightModeTest, APreparationThatFailsChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(testing::FakeProcessPlatform&)> breakIt;
  };
  // Each case breaks one preparation step. The command must then run nothing, store -1, and leave
  // the file map exactly as before.
  const Case cases[] = {
      {"no setup file", [](auto& p) { p.files.erase(testing::FakeProcessPlatform::Key(kSetup)); }},
      {"an original left by an earlier run", [](auto& p) { p.AddFile(kOriginal, "older"); }},
      {"no engine image", [](auto& p) { p.engineImage.reset(); }},
      {"the joined file cannot be written", [](auto& p) { p.failWrites.insert(ToUpper(std::string(kSetup) + ".to")); }},
      {"the setup cannot be renamed", [](auto& p) { p.failRenamesFrom.insert(ToUpper(kSetup)); }},
      {"the joined file cannot be renamed",
       [](auto& p) { p.failRenamesFrom.insert(ToUpper(std::string(kSetup) + ".to")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    SetUp();
    c.breakIt(platform);
    std::map<std::string, std::string> before = platform.files;
    Run({Cmd("Run Light Mode Setup", {kSetup, "CODE", "", "TRUE"})});
    EXPECT_TRUE(platform.runs.empty());
    EXPECT_EQ(Var("CODE"), "-1");
    EXPECT_EQ(platform.files, before);
  }
}

TEST_F(LightModeTest, ASetupThatStillRunsIsPutBackOnceItEnded) {
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "not waited for");
    platform = {};
    SetUp();
    auto program = std::make_shared<FakeProgram>();
    platform.onRun = [&](const RunJob&) {
      platform.inUse.insert(ToUpper(kSetup));
      platform.inUse.insert(ToUpper(kLibrary));
      if (cancelled) vars.SetVariable("KUVO_IsCancelled", "TRUE", "test");
      RunResult r = Started(run_exit::kStillActive, program);
      r.cancelled = cancelled;
      return r;
    };
    Run({testing::SetVar("ABORTONERROR", "FALSE"),
         Cmd("Run Light Mode Setup", {kSetup, "CODE", "", cancelled ? "TRUE" : "FALSE"})});
    // A run left running stores the still-active code 259, and a cancelled one stores -314.
    EXPECT_EQ(Var("CODE"), cancelled ? "-314" : "259");
    EXPECT_EQ(platform.Content(kSetup), "MZ-engine|script") << "the running setup keeps its file";

    // With false, nothing is put back while the setup's files are marked in use. With true and the
    // files freed, it waits once on the program and restores the folder.
    SettleLightModeRuns(platform, false);
    EXPECT_EQ(platform.Content(kOriginal), "script") << "nothing is put back while it runs";

    platform.inUse.clear();
    SettleLightModeRuns(platform, true);
    EXPECT_EQ(program->waits, 1);
    ExpectPutBack();
  }
}

TEST_F(LightModeTest, TheEndOfARunWaitsOnlyAWhileForASetupThatRunsOn) {
  auto program = std::make_shared<FakeProgram>();
  program->endsWhenWaitedFor = false;
  platform.onRun = [&](const RunJob&) {
    platform.inUse.insert(ToUpper(kSetup));
    return Started(run_exit::kStillActive, program);
  };
  Run({Cmd("Run Light Mode Setup", {kSetup, "CODE", "", "FALSE"})});
  // The program never ends, yet the settle returns no failures after one bounded wait. The joined
  // file, still in use, is moved aside and queued for deletion at restart.
  EXPECT_TRUE(SettleLightModeRuns(platform, true).empty());
  EXPECT_EQ(program->waits, 1);
  EXPECT_GT(program->waitedMs, 0u);
  EXPECT_LE(program->waitedMs, kLightModeEndWaitMs) << "a bounded wait";
  // Put back all the same: the running setup's file moves aside.
  EXPECT_EQ(platform.Content(kSetup), "script");
  EXPECT_FALSE(platform.Has(kOriginal));
  EXPECT_EQ(platform.deletedAtRestart, std::vector<std::string>{std::string(kSetup) + ".to"});
}

TEST_F(LightModeTest, AnOriginalThatCannotGetItsNameBackIsReported) {
  // Put back when the command ends, and when a setup that ran on is settled.
  for (bool waited : {true, false}) {
    SCOPED_TRACE(waited ? "waited for" : "settled later");
    platform = {};
    SetUp();
    auto program = std::make_shared<FakeProgram>();
    platform.onRun = [&](const RunJob&) {
      // Renaming .nox back fails. A waited run reports this in LASTERROR, and a settled run in the
      // returned failures. Either way the original stays at its .nox name.
      platform.failRenamesFrom.insert(ToUpper(kOriginal));
      return waited ? Started(0) : Started(run_exit::kStillActive, program);
    };
    Run({Cmd("Run Light Mode Setup", {kSetup, "CODE", "", waited ? "TRUE" : "FALSE"})});
    std::vector<std::string> failures = SettleLightModeRuns(platform, true);
    std::string report = waited ? Var("LASTERROR") : (failures.empty() ? "" : failures[0]);
    EXPECT_NE(report.find(kOriginal), std::string::npos) << report;
    EXPECT_EQ(platform.Content(kOriginal), "script") << "the original is never lost";
  }
}

TEST_F(LightModeTest, AJoinedFileStillInUseMovesAsideAndGoesAtRestart) {
  platform.onRun = [&](const RunJob&) {
    // The program ended (code 0), but its file is still in use when put back. So the original gets
    // its name and the joined file stays under .to until restart.
    platform.inUse.insert(ToUpper(kSetup));
    return Started(0);
  };
  Run({Cmd("Run Light Mode Setup", {kSetup, "CODE", "", "TRUE"})});
  EXPECT_EQ(platform.Content(kSetup), "script") << "the original has its name back";
  EXPECT_FALSE(platform.Has(kOriginal));
  EXPECT_EQ(platform.Content(std::string(kSetup) + ".to"), "MZ-engine|script");
  EXPECT_EQ(platform.deletedAtRestart, std::vector<std::string>{std::string(kSetup) + ".to"});
}

TEST_F(LightModeTest, ALibraryAlreadyBesideTheSetupIsNeitherReplacedNorDeleted) {
  struct Case {
    const char* what;
    std::string setup;
    bool libraryThere;
  };
  // In both cases a zyr.lib already lies in the setup's folder, so it is neither overwritten nor
  // deleted afterwards.
  const Case cases[] = {
      {"the setup lies beside the engine", "C:\\engine\\product.exe", false},
      {"the setup's folder has a library of its own", kSetup, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    platform.AddFile(c.setup, "script");
    platform.AddFile("C:\\engine\\zyr.lib", "library");
    std::string library = ExtractFileDir(c.setup) + "zyr.lib";
    if (c.libraryThere) platform.AddFile(library, "theirs");
    std::string expected = platform.Content(library);
    Run({Cmd("Run Light Mode Setup", {c.setup, "CODE", "", "TRUE"})});
    EXPECT_EQ(Var("CODE"), "0");
    EXPECT_EQ(platform.Content(library), expected);
    EXPECT_EQ(platform.Content(c.setup), "script");
  }
}

TEST_F(LightModeTest, ACancelThatEndsTheScriptStillPutsTheOriginalBack) {
  platform.onRun = [&](const RunJob&) {
    vars.SetVariable("KUVO_IsCancelled", "TRUE", "test");
    RunResult r = Started(0);
    r.cancelled = true;
    return r;
  };
  // A silent session with a cancel ends the script, so AFTER and CODE stay unset, yet the folder
  // is still put back.
  session.silent = true;
  Run({Cmd("Run Light Mode Setup", {kSetup, "CODE", "", "TRUE"}), testing::SetVar("AFTER", "ran")});
  EXPECT_EQ(Var("AFTER"), "");
  EXPECT_EQ(Var("CODE"), "");
  ExpectPutBack();
}

}  // namespace
}  // namespace qm
