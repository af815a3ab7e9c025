// Worker threads, their waits and watchdogs, the progress they publish, the
// hidden main window's taskbar and pin-option services, message boxes and
// balloons, and the retry forms, under Wine with the real dialog system.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"
#include "screenshot.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/shortcut_pin_option.h"
#include "ui/messages/message_commands.h"
#include "ui/retry/choice_box.h"
#include "ui/retry/retry_forms.h"
#include "ui/wizard/dialog_port.h"
#include "ui/workers/worker_wait.h"
#include "ui_robot.h"
#include "win32/handles.h"
#include "wizard_driver.h"

namespace qm::ui {
namespace {

using namespace qm::ui::testing;

// Watchdog interval that SetUp installs for every test here, so a silent watched worker is given
// up in well under a second; TearDown puts kWatchdogIntervalMs back. The unwatched-worker test
// sleeps twice this long to outlast it.
constexpr unsigned kShortWatchdogMs = 400;

// A worker whose work is the test's function.
class TestWorker : public TWorkerThread {
 public:
  using Body = std::function<void(TestWorker&)>;
  // The watchdog defaults to spoolTimer and is handed to the base; only the program-run test
  // passes traTimer.
  explicit TestWorker(Body body, Watchdog watchdog = Watchdog::spoolTimer)
      : TWorkerThread(watchdog), body_(std::move(body)) {}

  using TWorkerThread::OnGuiThread;
  using TWorkerThread::ReportProgress;
  using TWorkerThread::StopRequested;

  // Set by Completed; atomic because the tests read it from the test thread while the flag may
  // have been written elsewhere.
  std::atomic<bool> completed{false};
  // Thread id of whichever thread ran Completed, so a test can compare it with its own (GUI)
  // thread.
  std::atomic<DWORD> completedOn{0};

 protected:
  // Runs on the worker thread and hands the body this worker, so it can report progress, call
  // OnGuiThread or poll StopRequested.
  void Execute() override { body_(*this); }
  void Completed() override {
    completed = true;
    completedOn = ::GetCurrentThreadId();
  }

 private:
  Body body_;
};

// A worker that no watchdog supervises, as the Games Explorer calls run.
class UnwatchedWorker : public TWorkerThread {
 public:
  // Unlike TestWorker, passes no watchdog to TWorkerThread; the cancel test checks that such a
  // worker is asked to stop but never abandoned.
  explicit UnwatchedWorker(std::function<void(UnwatchedWorker&)> body) : body_(std::move(body)) {}
  using TWorkerThread::StopRequested;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(UnwatchedWorker&)> body_;
};

// Returned as a shared_ptr, the form RunWorker is given here; the test keeps its copy to inspect
// flags and the thread handle after the run.
std::shared_ptr<TestWorker> MakeWorker(TestWorker::Body body, Watchdog watchdog = Watchdog::spoolTimer) {
  return std::make_shared<TestWorker>(std::move(body), watchdog);
}

// Manual-reset and initially unset: once SetEvent runs, every later wait on it returns at once, so
// loops that wait on it in slices end for good.
win32::UniqueHandle MakeEvent() { return win32::UniqueHandle(::CreateEventA(nullptr, TRUE, FALSE, nullptr)); }

// Lets the GUI thread run the calls a worker sends while it waits for the
// worker's thread to end.
bool AwaitThreadEnd(HANDLE thread, DWORD ms) {
  // GetTickCount differences are unsigned, so the elapsed time stays right across the counter's
  // wraparound.
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < ms) {
    // Wakes when the thread ends (WAIT_OBJECT_0) or when another thread sends this one a message;
    // the 100 ms slice rechecks the deadline.
    DWORD woke = ::MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) return true;
    // PM_QS_SENDMESSAGE with PM_NOREMOVE delivers the pending sent calls without taking posted
    // messages off the queue, so the worker blocked in a send can go on.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  // The thread was still running after ms milliseconds.
  return false;
}

// Unlike AwaitThreadEnd, dispatches posted messages too, so thread timers and their TIMERPROC
// callbacks run during the pause.
void PumpFor(DWORD ms) {
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < ms) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    ::Sleep(10);
  }
}

// A thread timer that keeps messages coming, as a page's timers and the
// user's mouse do while a worker runs.
class Ticker {
 public:
  // A null window and no callback: each tick posts WM_TIMER to this thread's queue, which nothing
  // handles; its only effect is to turn the message loops.
  explicit Ticker(UINT ms) : id_(::SetTimer(nullptr, 0, ms, nullptr)) {}
  ~Ticker() { ::KillTimer(nullptr, id_); }
  // Not copyable, so no two objects kill the same timer id.
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  // Id returned by SetTimer, needed by KillTimer in the destructor.
  UINT_PTR id_;
};

// Design text of the page that ShowProgressPage loads: Status and Bar carry Tag 1, and
// CancelButton at 329,112 and 75 x 23 is the position the first worker test checks. $TITLE$ takes
// the variable SetUp puts.
const char* kProgressPage = R"(object Progress: TProgress
  BorderStyle = bsDialog
  Caption = 'Installing $TITLE$'
  ClientHeight = 150
  ClientWidth = 420
  Color = clWhite
  Font.Name = 'Tahoma'
  Font.Height = -11
  PixelsPerInch = 96
  object Title: TLabel
    Left = 16
    Top = 12
    Width = 380
    Height = 16
    Caption = 'Please wait while $TITLE$ is installed.'
  end
  object Status: TStaticText
    Left = 16
    Top = 44
    Width = 380
    Height = 17
    Tag = 1
    TabOrder = 0
  end
  object Bar: TProgressBar
    Left = 16
    Top = 68
    Width = 388
    Height = 17
    Tag = 1
  end
  object CancelButton: TButton
    Left = 329
    Top = 112
    Width = 75
    Height = 23
    Caption = 'Cancel'
    Cancel = True
    Tag = 3
    TabOrder = 1
  end
end
)";

// The interpreter's services for a run that keeps the dialogs afterwards.
struct KeepDialogs : RunServices {
  // Overridden to do nothing, so whatever the base does at the end of a run is skipped and later
  // checks can still find the page.
  void FinalCleanup() override {}
};

// Each test gets its own support folder and dialog system, with the watchdog and retry form
// timeouts shortened for the test's length.
class WorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name is the temp path plus the process id and a per-process counter: process
    // 4120's third test uses "qm-workers-4120-2\".
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    support_ = std::string(temp) + "qm-workers-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(counter_++) + "\\";
    std::filesystem::create_directories(support_);
    // Variables are process-wide and shared with the interpreter, so each test starts from a
    // cleared set.
    Variables().Clear();
    Variables().SetSilent(false);
    Variables().Put("TITLE", "Widgets");
    // The cancel and finish flags start FALSE; tests that set KUVO_IsCancelled to TRUE put it back
    // to FALSE at the end of each loop turn.
    for (const char* name : {"KUVO_IsCancelled", "KUVO_thCancelled", "KUVO_thFinished"}) Variables().Put(name, "FALSE");
    // Dialogs are created before Initialise so the support folder is known to them when pages are
    // preloaded.
    dialogs_ = CreateWizardDialogs(session_);
    dialogs_->Initialise(support_);
    TImageListPool::SetWatchdogInterval(kShortWatchdogMs);
    // An unanswered retry form closes after 300 ms, which the unattended retry tests rely on.
    SetRetryFormTimeout(300);
    // Unattended retries are counted across calls; resetting makes each test's fourth unanswered
    // ask the one that gives up.
    ResetUnattendedRetries();
  }

  // The global timeouts go back first, then the dialogs are released before the object is
  // destroyed.
  void TearDown() override {
    TImageListPool::SetWatchdogInterval(kWatchdogIntervalMs);
    SetRetryFormTimeout(kRetryFormTimeoutMs);
    ReleaseWizardDialogs();
    dialogs_.reset();
    // A timed-out watchdog or driver posts WM_QUIT; draining it here keeps it from ending the next
    // test's first message loop.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // The error_code overload keeps a file still in use from throwing during teardown.
    std::error_code ignored;
    std::filesystem::remove_all(support_, ignored);
  }

  // Writes the page design and an empty companion file, preloads them as dialog "11", binds and
  // shows it with false as the second argument, then registers the window with the port so message
  // boxes and forms take it as owner.
  HWND ShowProgressPage() {
    std::ofstream(support_ + "progress.dfm", std::ios::binary) << kProgressPage;
    std::ofstream(support_ + "progress.dfm.zyrf", std::ios::binary) << "";
    dialogs_->Preload("11", support_ + "progress.dfm");
    DialogPort& port = *CurrentDialogPort();
    port.Bind("11");
    HWND page = reinterpret_cast<HWND>(port.Show("11", false).window);
    port.SetDialogWindow(reinterpret_cast<std::uintptr_t>(page));
    return page;
  }

  // Runs a script with the message commands and "Put NAME|value".
  void RunScript(const std::vector<qm::testing::TestCommand>& commands) {
    // Builds script text from the commands, parses it, and adds the message commands and a Put
    // command to the base table.
    qm::testing::TestScript source;
    source.commands = commands;
    CompiledScript script = ParseScript(source.Text());
    CommandTable table = MakeBaseCommandTable();
    RegisterMessageCommands(table);
    // Put stores parameter 2 under the name in parameter 1, with "Test" as the source, so scripts
    // can set up values such as WHAT.
    table.Add("Put", [](Interpreter& in) { in.Vars().SetVariable(in.Param(1), in.Param(2), "Test"); });
    EngineHost host;
    KeepDialogs services;
    // The interpreter shares the fixture's Variables and session, so results such as ANSWER are
    // read back with Variables().Get.
    Interpreter interpreter(script, Variables(), session_, host, services, std::move(table));
    interpreter.Run();
  }

  // Static, so every test in the process gets a fresh support folder.
  static int counter_;
  Session session_;
  std::string support_;
  std::unique_ptr<DialogSystem> dialogs_;
};

int WorkersTest::counter_ = 0;

// --- Workers and their waits ----------------------------------------------------------

TEST_F(WorkersTest, WorkerThatReportsProgressFinishesAndThePageShowsIt) {
  // Shows the page so the worker's published progress has a bar and status text to land on.
  HWND page = ShowProgressPage();
  HWND bar = FindControl(page, "Bar");
  std::atomic<bool> shown{false};
  // The body reports once, then polls the bar for up to 250 x 20 ms = 5 s until the GUI shows the
  // value.
  auto worker = MakeWorker([&](TestWorker& w) {
    // A 5 GB job half done: the bar shows it in units of 1024.
    w.ReportProgress("Copying data.cab", 0, 5368709120, 2684354560);
    for (int i = 0; i < 250 && !shown; ++i) {
      // 2684354560 / 1024 = 2621440; SendMessage from the worker blocks until the GUI thread
      // handles it, which the wait allows.
      shown = ::SendMessageA(bar, PBM_GETPOS, 0, 0) == 2621440;
      ::Sleep(20);
    }
  });
  // The second argument is the silent flag; here the wait is the non-silent one that keeps the
  // page's timers running.
  EXPECT_TRUE(RunWorker(worker, false));
  EXPECT_TRUE(shown) << "a page's one-second timer shows the published progress while the worker runs";
  EXPECT_TRUE(worker->completed);
  EXPECT_EQ(worker->completedOn, ::GetCurrentThreadId()) << "results are stored on the GUI thread";
  // The range from the same scaling: 5368709120 / 1024 = 5242880.
  EXPECT_EQ(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 5242880);
  EXPECT_EQ(TextOf(FindControl(page, "Status")), "Copying data.cab");
  EXPECT_FALSE(ProgressDisplay()) << "the progress display ends with the wait";
  // The page's buttons stay on it through the wait: shown, enabled and inside
  // the client area where the design puts them.
  HWND cancel = FindControl(page, "CancelButton");
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(::IsWindowVisible(cancel));
  EXPECT_TRUE(::IsWindowEnabled(cancel));
  // Window rectangle in screen coordinates, converted below into the page's client coordinates by
  // mapping its two corners.
  RECT client, button;
  ::GetClientRect(page, &client);
  ::GetWindowRect(cancel, &button);
  ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&button), 2);
  EXPECT_EQ(button.left, 329);
  EXPECT_EQ(button.top, 112);
  EXPECT_EQ(button.right, 329 + 75);
  EXPECT_EQ(button.bottom, 112 + 23);
  EXPECT_LE(button.bottom, client.bottom);
  EXPECT_LE(button.right, client.right);
  // A picture of the page after the wait, for inspecting the layout by eye.
  EXPECT_TRUE(SaveScreenshot(page, "progress_page"));
}

TEST_F(WorkersTest, WorkerThatFailsFinishesWithItsFailure) {
  // The throw ends Execute; the run still counts as finished, with the message kept as the
  // worker's failure.
  auto worker = MakeWorker([](TestWorker&) { throw std::runtime_error("Failed to read data.cab at offset 42"); });
  EXPECT_TRUE(RunWorker(worker, false));
  EXPECT_EQ(worker->Failure(), "Failed to read data.cab at offset 42");
  EXPECT_TRUE(worker->completed);
}

TEST_F(WorkersTest, SynchronousCallsRunOnTheGuiThreadWhileItWaits) {
  // A private message id posted before each run to see whether the wait dispatches posted
  // messages.
  constexpr UINT kPosted = WM_APP + 77;
  for (bool silent : {false, true}) {
    ::PostThreadMessageA(::GetCurrentThreadId(), kPosted, 0, 0);
    // Needs no lock because only the GUI thread pushes and the test reads after the run.
    std::vector<DWORD> ranOn;  // touched on the GUI thread only
    auto worker = MakeWorker([&](TestWorker& w) {
      // Fifty synchronous calls; each blocks the worker until the GUI thread has run it.
      for (int i = 0; i < 50; ++i) w.OnGuiThread([&] { ranOn.push_back(::GetCurrentThreadId()); });
    });
    EXPECT_TRUE(RunWorker(worker, silent)) << "silent " << silent;
    ASSERT_EQ(ranOn.size(), 50u) << "silent " << silent;
    for (DWORD thread : ranOn) EXPECT_EQ(thread, ::GetCurrentThreadId());
    MSG msg;
    // PM_REMOVE also clears the message left by a silent run, so the next turn starts with an
    // empty queue.
    bool stillQueued = ::PeekMessageA(&msg, nullptr, kPosted, kPosted, PM_REMOVE) != FALSE;
    EXPECT_EQ(stillQueued, silent) << "a silent wait runs sent calls only, never posted messages";
  }
}

TEST_F(WorkersTest, WorkerAsksTheUserThroughTheGuiThread) {
  // The page is the owner the message box is shown for.
  ShowProgressPage();
  std::string asked;
  // The robot's rule matches a message box, records its text and presses Yes; the checks follow
  // robot.Join().
  Robot robot({{IsMessageBox(), [&](HWND box) {
                  asked = MessageBoxText(box);
                  Press(box, IDYES);
                }}});
  int answer = 0;
  auto worker = MakeWorker([&](TestWorker& w) {
    // The box is shown from inside the GUI-thread call, and its result is stored there for the
    // worker to see.
    w.OnGuiThread([&] { answer = CurrentMessagePort()->ShowMessageBox("Overwrite", "Overwrite a.txt?", 0x4 | 0x20); });
  });
  EXPECT_TRUE(RunWorker(worker, false));
  robot.Join();
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(asked, "Overwrite a.txt?");
}

TEST_F(WorkersTest, WorkerEndsEvenWithoutAMainWindow) {
  // Releasing the dialogs first leaves no main window for the run; TearDown releases again.
  ReleaseWizardDialogs();
  for (bool silent : {false, true}) {
    auto worker = MakeWorker([](TestWorker& w) { w.ReportProgress("Alone", 0, 10, 5); });
    EXPECT_TRUE(RunWorker(worker, silent)) << "silent " << silent;
    // With no GUI thread to store results on, Completed is not run.
    EXPECT_FALSE(worker->completed) << "there is no GUI thread to store results on";
  }
}

// --- Cancel and watchdogs -----------------------------------------------------------------

TEST_F(WorkersTest, CancelGivesUpAWorkerThatStopsReportingWithoutKillingIt) {
  for (bool silent : {false, true}) {
    // A fresh event per turn, closed by UniqueHandle when the turn ends.
    win32::UniqueHandle release = MakeEvent();
    HANDLE releaseEvent = release.get();
    std::atomic<bool> lateCallRan{false};
    // The body waits up to 10 s on the event, then reports and calls back, to show what an
    // abandoned worker's late actions do.
    auto worker = MakeWorker([releaseEvent, &lateCallRan](TestWorker& w) {
      // Hangs, deaf to the request to stop.
      ::WaitForSingleObject(releaseEvent, 10000);
      w.ReportProgress("late", 0, 100, 99);
      w.OnGuiThread([&] { lateCallRan = true; });
    });
    // Setting the flag before the run makes the wait see a cancellation from its start.
    Variables().SetVariable("KUVO_IsCancelled", "TRUE", "Test");
    bool finished;
    {
      // Messages keep coming while it waits: the watchdog must expire all the same.
      Ticker ticker(50);
      finished = RunWorker(worker, silent);
    }
    EXPECT_FALSE(finished) << "silent " << silent;
    EXPECT_TRUE(worker->Abandoned());
    EXPECT_TRUE(worker->StopRequested());
    // A zero-time wait that times out means the thread is still running.
    EXPECT_EQ(::WaitForSingleObject(worker->Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the worker is given up, not killed";

    ::SetEvent(releaseEvent);
    // After the release the worker reports and calls back; AwaitThreadEnd delivers sent calls, so
    // a call still honoured would run here and set lateCallRan.
    EXPECT_TRUE(AwaitThreadEnd(worker->Handle(), 5000)) << "the abandoned worker ends by itself";
    EXPECT_FALSE(lateCallRan) << "an abandoned worker's calls no longer run";
    EXPECT_NE(Variables().Get("KUVO_thProgressText"), "late") << "an abandoned worker's reports are dropped";
    EXPECT_FALSE(worker->completed);
    // Restored for the next turn and the tests after.
    Variables().Put("KUVO_IsCancelled", "FALSE");
  }
}

TEST_F(WorkersTest, CancelAsksAWorkerWithoutWatchdogToStopAndWaitsForIt) {
  for (bool silent : {false, true}) {
    // Polls StopRequested for up to 5 s, then stays silent for 2 x 400 = 800 ms, longer than a
    // watched worker may stay silent.
    auto worker = std::make_shared<UnwatchedWorker>([](UnwatchedWorker& w) {
      // Silent for longer than a watchdog would allow, once asked to stop.
      DWORD start = ::GetTickCount();
      while (!w.StopRequested() && ::GetTickCount() - start < 5000) ::Sleep(10);
      ::Sleep(kShortWatchdogMs * 2);
    });
    Variables().SetVariable("KUVO_IsCancelled", "TRUE", "Test");
    // True: without a watchdog, the wait lasts until the worker ends.
    EXPECT_TRUE(RunWorker(worker, silent)) << "nothing gives it up: silent " << silent;
    EXPECT_TRUE(worker->StopRequested());
    EXPECT_FALSE(worker->Abandoned());
    // No watchdog is left armed after the run.
    EXPECT_FALSE(MainWindow()->AnyArmed());
    Variables().Put("KUVO_IsCancelled", "FALSE");
  }
}

TEST_F(WorkersTest, WorkerThatKeepsReportingLivesUntilItFallsSilent) {
  // Released only after the run, so the worker cannot end on its own before it is given up.
  win32::UniqueHandle release = MakeEvent();
  HANDLE releaseEvent = release.get();
  std::atomic<int> reports{0};
  auto worker = MakeWorker([releaseEvent, &reports](TestWorker& w) {
    // 25 reports 40 ms apart, about one second in all, so they span at least two 400 ms intervals
    // before the worker falls silent.
    for (int i = 0; i < 25; ++i) {
      w.ReportProgress("$IGNORE$", 0, 0, -1);
      ++reports;
      ::Sleep(40);
    }
    ::WaitForSingleObject(releaseEvent, 5000);
  });
  // No other messages: the loop turns at each expiry only, so the worker
  // reported since every baseline as long as it reports at all.
  Variables().SetVariable("KUVO_IsCancelled", "TRUE", "Test");
  bool finished = RunWorker(worker, false);
  int reportsAtGiveUp = reports;
  ::SetEvent(releaseEvent);
  AwaitThreadEnd(worker->Handle(), 5000);
  EXPECT_FALSE(finished);
  // Only after the last report and one silent interval does the worker get given up, so all 25
  // were counted.
  EXPECT_EQ(reportsAtGiveUp, 25) << "each expiry while it reported let it live one more interval";
}

TEST_F(WorkersTest, AWorkerThatStillReportsIsNotGivenUpHoweverBusyTheWait) {
  // The real watchdog period, and a worker that reports every 1.5 s: at the
  // expiry it reported three times since the period began, though not since the
  // wait loop's last turn.
  TImageListPool::SetWatchdogInterval(kWatchdogIntervalMs);
  std::atomic<int> reports{0};
  auto worker = MakeWorker([&reports](TestWorker& w) {
    // Four reports 1.5 s apart, six seconds in all, ending on its own.
    for (int i = 0; i < 4; ++i) {
      ::Sleep(1500);
      w.ReportProgress("$IGNORE$", 0, 0, -1);
      ++reports;
    }
  });
  Variables().SetVariable("KUVO_IsCancelled", "TRUE", "Test");
  bool finished;
  {
    // The loop turns often, as a page's timers make it.
    Ticker ticker(30);
    finished = RunWorker(worker, false);
  }
  // Prints how many reports were made if the worker was given up early.
  EXPECT_TRUE(finished) << "given up after " << reports << " reports";
  EXPECT_EQ(reports, 4);
  EXPECT_TRUE(worker->completed);
  EXPECT_FALSE(MainWindow()->AnyArmed());
}

TEST_F(WorkersTest, ProgramRunsPublishTheScriptsProgressAndEndAtTheFirstExpiry) {
  // The script's progress values, which the run publishes as KUVO_thProgress and
  // KUVO_thProgressText.
  Variables().Put("PROGRESS", "42");
  Variables().Put("PROGRESSTEXT", "Running the runtime setup");
  win32::UniqueHandle release = MakeEvent();
  HANDLE releaseEvent = release.get();
  auto worker = MakeWorker(
      [releaseEvent](TestWorker& w) {
        // Reporting does not save a program run once the user cancelled.
        while (::WaitForSingleObject(releaseEvent, 20) == WAIT_TIMEOUT) w.ReportProgress("$IGNORE$", 0, 0, -1);
      },
      Watchdog::traTimer);
  Variables().SetVariable("KUVO_IsCancelled", "TRUE", "Test");
  DWORD start = ::GetTickCount();
  bool finished;
  {
    Ticker ticker(50);
    finished = RunWorker(worker, false);
  }
  DWORD waited = ::GetTickCount() - start;
  ::SetEvent(releaseEvent);
  AwaitThreadEnd(worker->Handle(), 5000);
  EXPECT_FALSE(finished);
  // Well under the time the worker would have taken to stop reporting, which is never before
  // release.
  EXPECT_LT(waited, 3000u) << "given up at the first expiry, not after the worker stopped reporting";
  EXPECT_EQ(Variables().Get("KUVO_thProgress"), "42");
  EXPECT_EQ(Variables().Get("KUVO_thProgressText"), "Running the runtime setup");
}

TEST_F(WorkersTest, ArmingARunningWatchdogKeepsItsCountdown) {
  // The main window holds the watchdog timers; tfafTimer is armed again on every loop turn.
  TImageListPool& main = *MainWindow();
  int expired = 0;
  Variables().Put("KUVO_LastActiveTick", "1");
  Variables().Put("KUVO_LastDelegateTick", "1");
  DWORD start = ::GetTickCount();
  // Re-arming every 30 ms: if arming restarted the countdown, it could never run out within the 3
  // s limit.
  while (!expired && ::GetTickCount() - start < 3000) {
    main.Arm(Watchdog::tfafTimer, [&] { ++expired; });
    PumpFor(30);
  }
  // The loop stops at the first expiry, and exactly one callback ran.
  EXPECT_EQ(expired, 1);
  EXPECT_FALSE(main.Armed(Watchdog::tfafTimer));
}

// --- The script's progress mirror -------------------------------------------------------------

std::atomic<bool> stalled{false};
// A TIMERPROC runs only when something dispatches the thread's WM_TIMER, so stalled turns true
// only if a refresh pumps messages after 3 s have passed.
void CALLBACK Stalled(HWND, UINT, UINT_PTR, DWORD) { stalled = true; }

TEST_F(WorkersTest, ScriptProgressIsShownWithoutWaitingForAMessage) {
  HWND page = ShowProgressPage();
  stalled = false;
  // Should a refresh wait for the next message, this one comes after 3 s.
  UINT_PTR fallback = ::SetTimer(nullptr, 0, 3000, Stalled);
  // Eleven refreshes, 0 to 100 in steps of 10, each checked on the bar at once with no pumping in
  // between.
  for (int percent = 0; percent <= 100; percent += 10) {
    WizardRefreshProgress("Step " + std::to_string(percent), percent);
    EXPECT_EQ(::SendMessageA(FindControl(page, "Bar"), PBM_GETPOS, 0, 0), percent);
  }
  ::KillTimer(nullptr, fallback);
  EXPECT_FALSE(stalled) << "eleven refreshes took longer than three seconds";
  EXPECT_EQ(TextOf(FindControl(page, "Status")), "Step 100");
  // The last refresh is mirrored into the variables as well as onto the page.
  EXPECT_EQ(Variables().Get("KUVO_thProgress"), "100");
  EXPECT_FALSE(Variables().Get("KUVO_LastDelegateTick").empty());
  EXPECT_FALSE(ProgressDisplay());
}

// --- Message boxes and balloons -----------------------------------------------------------------

TEST_F(WorkersTest, MessageBoxShowsItsButtonSetAndStoresThePressedButton) {
  // Each script button-set parameter with the buttons its box must show, in ascending id order.
  const struct {
    const char* buttons;
    std::vector<int> shown;
  } sets[] = {
      // Button ids in ascending order.
      {"0", {IDABORT, IDRETRY, IDIGNORE}}, {"1", {IDOK}},           {"2", {IDOK, IDCANCEL}},
      {"3", {IDCANCEL, IDRETRY}},          {"4", {IDYES, IDNO}},    {"5", {IDCANCEL, IDYES, IDNO}},
      {"9", {IDOK}},
  };
  // Every button of every set is pressed once: 3 + 1 + 2 + 2 + 2 + 3 + 1 = 14 script runs.
  for (const auto& set : sets) {
    for (int button : set.shown) {
      std::vector<int> visible;
      std::string caption, text;
      Robot robot({{IsMessageBox(), [&](HWND box) {
                      visible = VisibleButtons(box);
                      caption = WindowText(box);
                      text = MessageBoxText(box);
                      Press(box, button);
                    }}});
      // WHAT is put first so the box text comes from variable expansion.
      RunScript({{"Put", {"WHAT", "Pick one"}},
                 {"MessageBox", {"Question for $TITLE$", "$WHAT$", "1", set.buttons, "ANSWER"}}});
      robot.Join();
      // A timed-out robot means no box appeared; the rest of the loop is stopped.
      ASSERT_FALSE(robot.TimedOut()) << "buttons " << set.buttons;
      EXPECT_EQ(visible, set.shown) << "buttons " << set.buttons;
      EXPECT_EQ(caption, "Question for Demo");
      EXPECT_EQ(text, "Pick one");
      // ANSWER holds the text form of the pressed button's id.
      EXPECT_EQ(Variables().Get("ANSWER"), MessageBoxResultText(button)) << "buttons " << set.buttons;
    }
  }
}

TEST_F(WorkersTest, MessageBoxIsOwnedByThePageAndColoursItsTaskbarButton) {
  HWND page = ShowProgressPage();
  // Icon and button parameters with the PROGRESSMODE expected while the box is open.
  const struct {
    const char* icon;
    const char* buttons;
    const char* modeWhileOpen;
  } cases[] = {
      {"3", "1", "ERROR"},  // error icon with OK alone
      {"3", "4", "PAUSE"},  // error icon with Yes/No
      {"0", "1", "PAUSE"},
  };
  for (const auto& c : cases) {
    HWND owner = nullptr;
    std::string mode;
    Robot robot({{IsMessageBox(), [&](HWND box) {
                    owner = ::GetWindow(box, GW_OWNER);
                    mode = Variables().Get("PROGRESSMODE");
                    // Presses the first visible button, since only the owner and mode matter here.
                    Press(box, VisibleButtons(box).front());
                  }}});
    // PROGRESSMODE is put to MARQUEE before the box so its restoration can be seen afterwards.
    RunScript({{"Put", {"PROGRESSMODE", "MARQUEE"}}, {"MessageBox", {"Setup", "Text", c.icon, c.buttons, ""}}});
    robot.Join();
    EXPECT_EQ(owner, page);
    EXPECT_EQ(mode, c.modeWhileOpen) << c.icon << "/" << c.buttons;
    // The mode set while the box was open is undone when it closes.
    EXPECT_EQ(Variables().Get("PROGRESSMODE"), "MARQUEE") << "the state before the box comes back";
  }
}

TEST_F(WorkersTest, MessageBalloonShowsTheTrayIconAndPausesTheTaskbar) {
  // Title with a variable, text, and two more parameters passed as given.
  RunScript({{"MessageBalloon", {"Setup of $TITLE$", "Ready", "0", "5"}}});
  ASSERT_NE(MainWindow(), nullptr);
  EXPECT_TRUE(MainWindow()->TrayIconVisible());
  // The balloon's time has not passed when the script returns, so the pause is still in force.
  EXPECT_EQ(Variables().Get("PROGRESSMODE"), "PAUSE") << "until the balloon's time is up";
}

// "System Tray": into the notification area and back.
TEST_F(WorkersTest, SystemTrayHidesTheWizardAndBringsItBack) {
  // The shown page is what the tray commands hide and bring back.
  HWND page = ShowProgressPage();
  ASSERT_TRUE(::IsWindowVisible(page));
  TImageListPool& main = *MainWindow();
  // true asks for a tray icon, which also sets a taskbar overlay.
  WizardHideToTray(true);
  EXPECT_FALSE(::IsWindowVisible(page));
  EXPECT_TRUE(main.TrayIconVisible());
  EXPECT_TRUE(main.TaskbarOverlay());
  // Restoring shows the page but leaves the icon.
  WizardRestoreFromTray();
  EXPECT_TRUE(::IsWindowVisible(page));
  EXPECT_TRUE(main.TrayIconVisible()) << "the icon stays until it is removed";

  // false hides without adding an icon.
  WizardHideToTray(false);
  EXPECT_FALSE(::IsWindowVisible(page)) << "hidden also without an icon (a silent run)";
  // Removing the icon also shows the page again and clears the overlay.
  WizardRemoveTrayIcon();
  EXPECT_TRUE(::IsWindowVisible(page)) << "removing the icon brings the wizard back";
  EXPECT_FALSE(main.TrayIconVisible());
  EXPECT_FALSE(main.TaskbarOverlay());
}

// --- Taskbar and pin options -----------------------------------------------------------------------

TEST_F(WorkersTest, TaskbarCallsSucceed) {
  // A shown page gives the taskbar calls a window to act on.
  HWND page = ShowProgressPage();
  TImageListPool& main = *MainWindow();
  Taskbar& taskbar = main.TaskbarList();
  ASSERT_TRUE(taskbar.Available());
  // Each state with its flag and value pair; every Apply must return S_OK.
  const TaskbarProgress states[] = {
      {TaskbarState::Normal, true, 50, 100},
      {TaskbarState::Indeterminate, false, 0, 0},
      {TaskbarState::Error, true, 75, 100},
      {TaskbarState::Paused, true, 75, 100},
  };
  for (const TaskbarProgress& state : states) EXPECT_EQ(taskbar.Apply(page, state), S_OK);
  EXPECT_EQ(main.SetTaskbarOverlay(true), S_OK);
  EXPECT_EQ(main.SetTaskbarOverlay(false), S_OK);
  // Emptied first, so the mode set by pausing and its clearing can both be seen.
  Variables().Put("PROGRESSMODE", "");
  // With both arguments true, the pause is shown as ERROR in PROGRESSMODE.
  EXPECT_EQ(main.SetTaskbarPaused(true, true), S_OK);
  EXPECT_EQ(Variables().Get("PROGRESSMODE"), "ERROR");
  // Unpausing leaves PROGRESSMODE at its earlier empty value.
  EXPECT_EQ(main.SetTaskbarPaused(false, false), S_OK);
  EXPECT_EQ(Variables().Get("PROGRESSMODE"), "");
}

TEST_F(WorkersTest, ShortcutsGetTheirPinOption) {
  // A real shortcut file is needed for the pin option to be written into.
  std::string folder = support_ + "Links";
  std::filesystem::create_directories(folder);
  std::string path = folder + "\\Widgets.lnk";
  {
    // The inner scope releases the COM objects before the file is used again.
    win32::ComPtr<IShellLinkA> link;
    ASSERT_TRUE(SUCCEEDED(
        ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())));
    link->SetPath("C:\\windows\\notepad.exe");
    win32::ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.PutVoid())));
    // The path is widened one char at a time for IPersistFile::Save.
    std::wstring wide(path.begin(), path.end());
    ASSERT_TRUE(SUCCEEDED(file->Save(wide.c_str(), TRUE)));
  }
  // Wine accepts the property but cannot give it back (its property store has
  // no GetValue), so only the write's success can be seen here.
  EXPECT_TRUE(WriteStartPinOption(path, kNoPinOnInstall));
  // A shortcut that does not exist cannot take the option.
  EXPECT_FALSE(WriteStartPinOption(folder + "\\Missing.lnk", kNoPinOnInstall));

  // Windows 7 has no Start screen: the queue's timer stops at its first tick.
  ASSERT_FALSE(StartScreenSupported());
  // Counted before queueing, so the check below sees exactly one new entry.
  size_t queued = PinOptions().Paths().size();
  QueuePinOption(folder, "Widgets");
  EXPECT_TRUE(MainWindow()->PinTimerRunning());
  // 400 ms of pumping lets the queue's timer tick and stop.
  PumpFor(400);
  EXPECT_FALSE(MainWindow()->PinTimerRunning());
  EXPECT_EQ(PinOptions().Paths().size(), queued + 1);
}

// --- Retry forms ------------------------------------------------------------------------------------

TEST_F(WorkersTest, ExtractionRetryLeftAloneDownloadsAFewTimesThenGivesUp) {
  // The retry form must be owned by this page and disable it while open.
  HWND page = ShowProgressPage();
  bool pictured = false, ownerDisabled = false;
  std::string mode;
  // The rule only looks and never answers, so the form closes when its 300 ms timeout runs out.
  Robot robot({{HasCaption("Retry Extraction?"), [&](HWND form) {
                  ::Sleep(100);
                  pictured = SaveScreenshot(form, "retry_extraction");
                  ownerDisabled = ::GetWindow(form, GW_OWNER) == page && !::IsWindowEnabled(page);
                  mode = Variables().Get("PROGRESSMODE");
                }}});
  // An unanswered form returns Download.
  EXPECT_EQ(AskRetryExtraction(), ExtractionRetry::Download) << "unanswered, it downloads a fresh copy";
  robot.Join();
  EXPECT_TRUE(pictured);
  EXPECT_TRUE(ownerDisabled) << "modal to the dialog window";
  EXPECT_EQ(mode, "PAUSE");
  // The page is enabled again and the mode cleared once the form has closed.
  EXPECT_TRUE(::IsWindowEnabled(page));
  EXPECT_EQ(Variables().Get("PROGRESSMODE"), "");
  // Second and third unanswered asks still download; the fourth gives up.
  EXPECT_EQ(AskRetryExtraction(), ExtractionRetry::Download);
  EXPECT_EQ(AskRetryExtraction(), ExtractionRetry::Download);
  EXPECT_EQ(AskRetryExtraction(), ExtractionRetry::GiveUp) << "an unattended run must not retry for ever";

  // Picks the extract option, then OK.
  Robot person({{HasCaption("Retry Extraction?"), [](HWND form) {
                   ::SendMessageA(ChildWithText(form, "Try to &extract the existing download data again."), BM_CLICK, 0,
                                  0);
                   Press(form, IDOK);
                 }}});
  EXPECT_EQ(AskRetryExtraction(), ExtractionRetry::Extract);
  person.Join();
  // After a person's answer the count starts again, so the next unanswered ask downloads.
  EXPECT_EQ(AskRetryExtraction(), ExtractionRetry::Download) << "a person's answer starts the count again";
}

TEST_F(WorkersTest, DownloadRetryChoices) {
  ShowProgressPage();
  {
    // Two rules, one per form: the first picks a new copy and OK, the second cancels.
    Robot robot({{HasCaption("Retry Download?"), [](HWND form) {
                    ::Sleep(100);
                    SaveScreenshot(form, "retry_download");
                    ::SendMessageA(ChildWithText(form, "Download a &new copy of the data instead?"), BM_CLICK, 0, 0);
                    Press(form, IDOK);
                  }},
                 {HasCaption("Retry Download?"), [](HWND form) { Press(form, IDCANCEL); }}});
    EXPECT_EQ(AskRetryDownload(), DownloadRetry::NewCopy);
    EXPECT_EQ(AskRetryDownload(), DownloadRetry::GiveUp);
    robot.Join();
    // Both rules were used, one for each ask.
    EXPECT_EQ(robot.Done(), 2u);
  }
  // Unanswered three times it resumes, and the fourth unanswered ask gives up.
  EXPECT_EQ(AskRetryDownload(), DownloadRetry::Resume) << "unanswered, it resumes";
  EXPECT_EQ(AskRetryDownload(), DownloadRetry::Resume);
  EXPECT_EQ(AskRetryDownload(), DownloadRetry::Resume);
  EXPECT_EQ(AskRetryDownload(), DownloadRetry::GiveUp);
}

TEST_F(WorkersTest, ProxyRetryReadsTheProxyBackOnYes) {
  ShowProgressPage();
  std::vector<HWND> edits;
  bool masked = false;
  // The first form gets a user name and password; the second is cancelled.
  Robot robot({{HasCaption("Retry Download?"), [&](HWND form) {
                  // Collects the form's Edit children in window order; the third and fourth are
                  // taken as user and password.
                  for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
                    char cls[32] = {};
                    ::GetClassNameA(child, cls, sizeof cls);
                    if (EqualsNoCase(cls, "Edit")) edits.push_back(child);
                  }
                  // With a different edit count the form is cancelled, so the size check fails
                  // instead of the test hanging.
                  if (edits.size() != 4) return Press(form, IDCANCEL);
                  masked = (::GetWindowLongA(edits[3], GWL_STYLE) & ES_PASSWORD) != 0;
                  ::SendMessageA(edits[2], WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ann"));
                  ::SendMessageA(edits[3], WM_SETTEXT, 0, reinterpret_cast<LPARAM>("s3cret"));
                  ::Sleep(100);
                  SaveScreenshot(form, "retry_download_proxy");
                  Press(form, IDOK);
                }},
               {HasCaption("Retry Download?"), [](HWND form) { Press(form, IDCANCEL); }}});
  // Server and port given, user and password empty; Yes must keep the first two and read the last
  // two from the form.
  ProxySettings proxy{"proxy.example.com", "8080", "", ""};
  EXPECT_TRUE(AskRetryDownloadWithProxy(proxy));
  EXPECT_EQ(edits.size(), 4u);
  EXPECT_TRUE(masked) << "the password is not shown";
  EXPECT_EQ(proxy.server, "proxy.example.com");
  EXPECT_EQ(proxy.port, "8080");
  EXPECT_EQ(proxy.user, "ann");
  EXPECT_EQ(proxy.password, "s3cret");
  // Cancelled by the second rule, so every field must keep its value.
  ProxySettings untouched{"a", "1", "b", "c"};
  EXPECT_FALSE(AskRetryDownloadWithProxy(untouched));
  EXPECT_EQ(untouched.user, "b") << "No gives up and keeps the values";
  robot.Join();
}

TEST_F(WorkersTest, WorkerAsksForARetryThroughTheGuiThread) {
  ShowProgressPage();
  // Cancel on the extraction form answers GiveUp.
  Robot robot({{HasCaption("Retry Extraction?"), [](HWND form) { Press(form, IDCANCEL); }}});
  ExtractionRetry answer = ExtractionRetry::Download;
  // The ask is made on the worker thread and shown through the GUI thread.
  auto worker = MakeWorker([&](TestWorker&) { answer = AskRetryExtraction(); });
  EXPECT_TRUE(RunWorker(worker, false));
  robot.Join();
  EXPECT_EQ(answer, ExtractionRetry::GiveUp);
}

TEST_F(WorkersTest, ChoiceBoxAnswersWithEachOfItsFiveButtons) {
  ShowProgressPage();
  // Each button id with the answer it must give; 100 and 101 are the two extra buttons.
  const struct {
    int button;
    ChoiceBoxAnswer answer;
  } cases[] = {{IDYES, ChoiceBoxAnswer::Yes},        {IDNO, ChoiceBoxAnswer::No},
               {IDCANCEL, ChoiceBoxAnswer::Cancel},  {100, ChoiceBoxAnswer::NoToAll},
               {101, ChoiceBoxAnswer::YesToAll}};
  std::string shown;
  for (const auto& c : cases) {
    Robot robot({{HasCaption("Overwrite"), [&](HWND box) {
                    // The static child is found by its CRLF text, so a box that showed the text
                    // otherwise would leave shown empty.
                    shown = WindowText(ChildWithText(box, "C:\\App\\a & b.dll\r\n\r\nOld file version: 1.0.0.0"));
                    if (c.button == IDYES) SaveScreenshot(box, "native_overwrite_prompt");
                    Press(box, c.button);
                  }}});
    ChoiceBoxAnswer answer = ChoiceBoxAnswer::Cancel;
    // Asked from a worker, as the native engine asks.
    auto worker = MakeWorker([&](TestWorker&) {
      // The text is passed with bare CRs; the box must show each one as CR LF.
      answer = AskChoice("Overwrite", "C:\\App\\a & b.dll\r\rOld file version: 1.0.0.0", ChoiceBoxIcon::Question);
    });
    EXPECT_TRUE(RunWorker(worker, false));
    robot.Join();
    EXPECT_EQ(answer, c.answer) << c.button;
  }
  EXPECT_EQ(shown, "C:\\App\\a & b.dll\r\n\r\nOld file version: 1.0.0.0") << "the text as it is, one line per CR";
}

}  // namespace
}  // namespace qm::ui
