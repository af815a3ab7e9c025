/*
 * Drives native::Spool, which runs a named operation on a native thread at once, queues it for a
 * later DELAYEDINSTALL, or runs a mode such as ROLLBACK, UNINSTALL, PIN or UNPIN. The tests check
 * the queue and its summed weights, and the order and bitness in which it runs. They check how a
 * cancel is reported depending on ABORTONERROR and silence, and that rollback and uninstall go
 * through engine.undo. They also check that a failed log write, a thread that was given up, or an
 * unknown name leave the machine unchanged.
 */
#include "native/spooler.h"

#include "native_fixture.h"

namespace qm::native::testing {
namespace {

// Fake undo processor that records each call's mode and the value KUVO_IsCancelled had during it.
// It reports one step so the run sees progress. vars must be set before Run is called, which the
// fixture constructor does.
struct Rollbacks : UndoProcessor {
  std::vector<std::string> runs;
  std::string cancelledDuring;
  TVariableManager* vars = nullptr;
  int Run(NativeRun& run, bool uninstall) override {
    runs.push_back(uninstall ? "UNINSTALL" : "ROLLBACK");
    cancelledDuring = vars->Get("KUVO_IsCancelled");
    run.Step("undo", 0);
    return 0;
  }
};

class SpoolerTest : public NativeTest {
 protected:
  // Hooks the fake processor into the engine and makes C:\App exist, so a folder created under it
  // adds one level.
  SpoolerTest() {
    engine.undo = &undo;
    undo.vars = &vars;
    machine.AddFolder("C:\\App");
  }
  bool Spool(const std::string& kind, const std::vector<std::string>& items, bool delay, const std::string& bitness = "Win32") {
    // The items are joined as comma text with the given bitness. delay true queues the operation
    // instead of running it.
    return native::Spool(engine, host, kind, {kind, 3, ToCommaText(items), bitness}, delay);
  }
  // A mode alone with an empty operation, never queued.
  bool SpoolMode(const std::string& mode) { return native::Spool(engine, host, mode, {}, false); }
  Rollbacks undo;
};

TEST_F(SpoolerTest, DelayedOperationsWaitWithTheirWeightsAndRunInOrderInTheirBitness) {
  machine.AddFile("C:\\From\\a.bin", std::string(3000, 'a'));
  machine.AddFile("C:\\From\\b.bin", std::string(2000, 'b'));
  EXPECT_TRUE(Spool("Create Folder", {"C:\\App\\Data"}, true));
  // x64 bitness, so the value must land in the 64-bit view, which is checked after the run.
  EXPECT_TRUE(Spool("Write Registry", {"FALSE", "1", "Software\\V", "N", "1", "STRING"}, true, "x64"));
  EXPECT_TRUE(Spool("Copy/Move Local Files", {"C:\\From", "*.bin", "C:\\App\\Data", "TRUE", "FALSE", ""}, true));
  EXPECT_TRUE(Spool("Install Files", {"0000AAAA", "C:\\App"}, true));
  EXPECT_TRUE(Spool("Control Service", {"svc", "", "0", "FALSE"}, true));
  EXPECT_EQ(host.runs, 0) << "nothing runs yet";
  EXPECT_EQ(engine.queue.size(), 5u);
  // The queue's total is the sum of its records' weights: one new folder 1024, one registry value
  // 512, the two copied files 3000 + 2000 bytes, Install Files 0, and the service step's weight.
  EXPECT_EQ(engine.grandTotal, 1024 + 512 + 5000 + 0 + 2097152);
  EXPECT_FALSE(machine.FolderExists("C:\\App\\Data"));

  // The service does not exist on the fake machine. IGNORE lets the delayed run go past that
  // failure and still end with result 1.
  vars.Put("NATIVE_ERROR", "IGNORE");  // no such service
  EXPECT_TRUE(SpoolMode("DELAYEDINSTALL"));
  EXPECT_EQ(engine.runResult, 1);
  EXPECT_TRUE(machine.FolderExists("C:\\App\\Data"));
  EXPECT_TRUE(machine.Value(RegRoot::CurrentUser, "Software\\V", "N", RegView::Bits64));
  EXPECT_EQ(machine.Content("C:\\App\\Data\\b.bin"), std::string(2000, 'b'));
  EXPECT_EQ(worker.lastMaximum, engine.grandTotal) << "the queue's total is the run's maximum";
  // The progress holds 1024 + 512 + 5000: Install Files adds 0 and the failed service step adds
  // nothing.
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), std::to_string(1024 + 512 + 5000));
  EXPECT_EQ(engine.runTotal, 0) << "the installation total is back";
  // The first bracket opened is Win32, the first queued operation's bitness, so the queue runs in
  // the order it was filled.
  EXPECT_EQ(machine.brackets[0], "Win32");
}

TEST_F(SpoolerTest, ACancelEndsTheScriptWithAbortOnErrorOrIsRememberedWithout) {
  // A stop request with KUVO_IsCancelled TRUE and ABORTONERROR unset ends the script: Spool
  // returns false, the result is 0 and one cancel box is shown.
  worker.stop = true;
  vars.Put("KUVO_IsCancelled", "TRUE");
  EXPECT_FALSE(Spool("Create Folder", {"C:\\App\\A"}, false));
  EXPECT_EQ(engine.runResult, 0);
  EXPECT_EQ(engine.stopCause, StopCause::UserCancel);
  EXPECT_EQ(user.cancelledBoxes, 1);

  // With ABORTONERROR FALSE the script goes on. ABORTEDONERROR TRUE records the cancel and holds
  // back every later box.
  vars.Put("ABORTONERROR", "FALSE");
  EXPECT_TRUE(Spool("Create Folder", {"C:\\App\\B"}, false));
  EXPECT_EQ(vars.Get("ABORTEDONERROR"), "TRUE");
  EXPECT_EQ(user.cancelledBoxes, 2);
  EXPECT_TRUE(Spool("Create Folder", {"C:\\App\\C"}, false));
  EXPECT_EQ(user.cancelledBoxes, 2) << "once ABORTEDONERROR is set, no more boxes";

  surroundings.silent = true;
  // Clearing ABORTEDONERROR would allow a box again, so the unchanged count shows that a silent
  // run alone holds it back.
  vars.Put("ABORTEDONERROR", "FALSE");
  Spool("Create Folder", {"C:\\App\\D"}, false);
  EXPECT_EQ(user.cancelledBoxes, 2) << "never a box in a silent run";
}

TEST_F(SpoolerTest, ARollbackRunsWithTheCancelClearedAndAlwaysSucceeds) {
  // The rollback runs with KUVO_IsCancelled cleared, as the fake processor sees, and TRUE is put
  // back afterwards. The result is 1 and no cancel box appears.
  vars.Put("KUVO_IsCancelled", "TRUE");
  EXPECT_TRUE(SpoolMode("ROLLBACK"));
  EXPECT_EQ(undo.runs, (std::vector<std::string>{"ROLLBACK"}));
  EXPECT_EQ(undo.cancelledDuring, "FALSE");
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "TRUE");
  EXPECT_EQ(engine.runResult, 1);
  EXPECT_EQ(user.cancelledBoxes, 0);

  // Without an undo processor, UNINSTALL fails as a general setup failure.
  engine.undo = nullptr;
  vars.Put("KUVO_IsCancelled", "FALSE");
  EXPECT_TRUE(SpoolMode("UNINSTALL"));
  EXPECT_EQ(engine.runResult, -1) << "no uninstall in this build";
  EXPECT_EQ(engine.message, "General setup failure");
}

TEST_F(SpoolerTest, AFailureToWriteTheLogsIsAGeneralFailureAndNothingChanges) {
  // appendFailsAfter 0 makes the first log append fail. The record must be written before its
  // change, so the folder is never made, yet Spool still returns true with result -1.
  machine.appendFailsAfter = 0;
  EXPECT_TRUE(Spool("Create Folder", {"C:\\App\\NotMade"}, false));
  EXPECT_EQ(engine.runResult, -1);
  EXPECT_EQ(engine.message, "General setup failure");
  EXPECT_FALSE(machine.FolderExists("C:\\App\\NotMade")) << "no change without its record";
}

TEST_F(SpoolerTest, AThreadGivenUpBlocksEveryLaterRun) {
  // A host that gives up on its thread marks the engine lost. From then on Spool refuses every
  // run, even a rollback, without starting a thread.
  host.giveUp = true;
  Spool("Create Folder", {"C:\\App\\A"}, false);
  EXPECT_TRUE(engine.lost);
  host.giveUp = false;
  int runs = host.runs;
  EXPECT_FALSE(SpoolMode("ROLLBACK"));
  EXPECT_EQ(host.runs, runs) << "nothing else may run beside a thread that did not stop";
}

TEST_F(SpoolerTest, UnknownNamesChangeNothingAndPinsPassThrough) {
  // An operation name Spool does not know runs nothing and reports success.
  EXPECT_TRUE(Spool("Advertised Shortcut", {"x"}, false));
  EXPECT_EQ(engine.runResult, 1);
  int runs = host.runs;
  // With no shellUpdate set, UNPIN still answers true.
  EXPECT_TRUE(SpoolMode("UNPIN")) << "without a shell the names still answer true";
  std::vector<std::string> updates;
  engine.shellUpdate = [&](const std::string& mode) { updates.push_back(mode); };
  // runResult is set to 0 so the last check shows that PIN and UNPIN leave it untouched.
  engine.runResult = 0;
  EXPECT_TRUE(SpoolMode("UNPIN"));
  EXPECT_TRUE(SpoolMode("PIN"));
  // Even with delay true, PIN goes straight to shellUpdate and the queue stays empty.
  EXPECT_TRUE(Spool("PIN", {"x"}, true)) << "pinning is never queued";
  EXPECT_EQ(updates, (std::vector<std::string>{"UNPIN", "PIN", "PIN"}));
  EXPECT_EQ(host.runs, runs) << "no native thread runs for pinning";
  EXPECT_TRUE(engine.queue.empty());
  EXPECT_EQ(engine.runResult, 0) << "the last run's result stays";
}

}  // namespace
}  // namespace qm::native::testing
