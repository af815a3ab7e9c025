// The worker port of the command families under Wine: the work runs on a worker
// thread inside the bitness mode's file-system bracket, publishes progress through
// the progress variables, and after a cancel either stops or is given up by its
// watchdog.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "script/variables.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/mainwindow/main_window.h"
#include "ui/workers/command_workers.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace qm::ui {
namespace {

class CommandWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    support_ = std::string(temp) + "qm-command-workers-" + std::to_string(::GetCurrentProcessId()) + "\\";
    std::filesystem::create_directories(support_);
    Variables().Clear();
    Variables().SetSilent(false);
    for (const char* name : {"KUVO_IsCancelled", "KUVO_thCancelled", "KUVO_thFinished"}) Variables().Put(name, "FALSE");
    dialogs_ = CreateWizardDialogs(session_);
    dialogs_->Initialise(support_);
    TImageListPool::SetWatchdogInterval(300);
  }

  void TearDown() override {
    TImageListPool::SetWatchdogInterval(kWatchdogIntervalMs);
    ReleaseWizardDialogs();
    dialogs_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(support_, ignored);
  }

  WorkerOutcome Run(std::function<void(WorkerControl&)> work, const std::string& mode = "Win32") {
    return CommandWorkers().Run({"tfafTimer", std::move(work)}, mode, false);
  }

  Session session_;
  std::unique_ptr<DialogSystem> dialogs_;
  std::string support_;
};

TEST_F(CommandWorkersTest, WorkRunsOnItsOwnThreadInsideTheBracket) {
  if (!win32::IsWow64Process()) GTEST_SKIP() << "needs a 64-bit prefix";
  // A file only in the 32-bit system folder shows at the system32 path only while
  // redirection is on.
  const std::string probe = "C:\\windows\\syswow64\\qm-command-workers-probe.txt";
  ASSERT_TRUE(win32::WriteWholeFile(probe, "x"));
  DWORD workerThread = 0;
  bool seen[2] = {};
  const char* modes[2] = {"Win32", "x64"};
  for (int i = 0; i < 2; ++i) {
    WorkerOutcome outcome = Run(
        [&, i](WorkerControl&) {
          workerThread = ::GetCurrentThreadId();
          seen[i] = win32::FileExists("C:\\windows\\system32\\qm-command-workers-probe.txt");
        },
        modes[i]);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.failure, "");
  }
  ::DeleteFileA(probe.c_str());
  EXPECT_NE(workerThread, ::GetCurrentThreadId());
  EXPECT_TRUE(seen[0]) << "Win32 mode sees the 32-bit system folder";
  EXPECT_FALSE(seen[1]) << "x64 mode sees the native system folder";
}

TEST_F(CommandWorkersTest, ProgressAndFailuresComeBack) {
  WorkerOutcome outcome = Run([](WorkerControl& control) {
    control.ReportProgress("C:\\data\\found.txt", 0, 100, -1);
    throw std::runtime_error("disk on fire");
  });
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.failure, "disk on fire");
  EXPECT_EQ(Variables().Get("KUVO_thProgressText"), "C:\\data\\found.txt");
}

TEST_F(CommandWorkersTest, ACancelledWorkerStopsOrIsGivenUp) {
  Variables().Put("KUVO_IsCancelled", "TRUE");
  WorkerOutcome stopped = Run([](WorkerControl& control) {
    for (int i = 0; i < 500 && !control.StopRequested(); ++i) ::Sleep(10);
  });
  EXPECT_TRUE(stopped.finished);

  // A worker that neither stops nor reports is given up at the watchdog's tick;
  // it is let go once the test is done with it.
  win32::UniqueHandle release(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE event = release.get();
  DWORD start = ::GetTickCount();
  WorkerOutcome stuck = Run([event](WorkerControl&) { ::WaitForSingleObject(event, 10000); });
  EXPECT_FALSE(stuck.finished);
  EXPECT_LT(::GetTickCount() - start, 5000u);
  ::SetEvent(event);
  ::Sleep(50);
}

}  // namespace
}  // namespace qm::ui
