#include "ui/workers/worker_wait.h"

#include "script/variables.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/mainwindow/main_window.h"
#include "ui/progress/progress_report.h"

namespace qm::ui {

namespace {

constexpr std::string_view kTag = "ShowDesign";
// How often a silent wait looks at an armed watchdog's timer.
constexpr DWORD kSilentWatchdogPollMs = 100;

bool Ended(HANDLE thread) { return thread && ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

void Dispatch(MSG& msg) {
  // Tab, Enter and Esc work on a page that stays on screen while a worker runs.
  if (HandleDialogKeys(msg)) return;
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
}

void SilentStep(HANDLE thread) {
  TImageListPool* main = MainWindow();
  bool watching = main && main->AnyArmed();
  DWORD count = thread ? 1 : 0;
  ::MsgWaitForMultipleObjectsEx(count, thread ? &thread : nullptr, watching ? kSilentWatchdogPollMs : INFINITE,
                                QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
  // Runs the calls sent to this thread, and nothing that was posted.
  MSG msg;
  ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  if (watching) main->RunDueWatchdogs();
}

// Keeps the progress display on for a scope and puts the previous state back,
// so that a wait inside another wait leaves the outer one's display on.
class ProgressDisplayScope {
 public:
  ProgressDisplayScope() : previous_(ProgressDisplay()) { SetProgressDisplay(true); }
  ~ProgressDisplayScope() { SetProgressDisplay(previous_); }
  ProgressDisplayScope(const ProgressDisplayScope&) = delete;
  ProgressDisplayScope& operator=(const ProgressDisplayScope&) = delete;

 private:
  bool previous_;
};

}  // namespace

void WaitStep(HANDLE thread, bool silent, bool& quit, int& quitCode) {
  if (silent) {
    SilentStep(thread);
    return;
  }
  DWORD count = thread ? 1 : 0;
  DWORD woke = ::MsgWaitForMultipleObjectsEx(count, thread ? &thread : nullptr, INFINITE, QS_ALLINPUT,
                                             MWMO_INPUTAVAILABLE);
  if (count && woke == WAIT_OBJECT_0) return;
  MSG msg;
  if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
  if (msg.message == WM_QUIT) {
    quit = true;
    quitCode = static_cast<int>(msg.wParam);
    return;
  }
  Dispatch(msg);
}

bool RunWorker(const std::shared_ptr<TWorkerThread>& worker, bool silent) {
  TVariableManager& vars = Variables();
  const std::optional<Watchdog> kind = worker->WatchdogKind();
  const WatchdogInfo info = kind ? Describe(*kind) : WatchdogInfo{"", false, false};
  ProgressDisplayScope display;
  worker->Start();
  bool quit = false;
  int quitCode = 0;
  std::weak_ptr<TWorkerThread> watched = worker;
  while (!worker->Finished()) {
    if (info.programWorker) {
      int percent = ParseInt32(vars.Get("PROGRESS")).value_or(0);
      ReportProgress(vars, ::GetTickCount(), vars.Get("PROGRESSTEXT"), 0, 100, percent);
    }
    // The cancel is looked at before each wait, not only after it: a cancel
    // given before the worker started must arm the watchdog before the first
    // wait, which would otherwise last as long as a hanging worker does.
    if (IsTrue(vars.Get("KUVO_IsCancelled"))) {
      worker->RequestStop();
      TImageListPool* main = MainWindow();
      if (main && kind && !main->Armed(*kind)) {
        // The baseline, once per watchdog period: taken here when the period
        // starts, and by the watchdog itself at each expiry that lets the worker
        // live on. Taken on every turn, it would give up a worker that reports
        // at every step but did not at the very moment of the expiry.
        if (info.tickChecked) vars.SetVariable("KUVO_LastActiveTick", vars.Get("KUVO_LastDelegateTick"), kTag);
        main->Arm(*kind, [watched] {
          if (auto gone = watched.lock()) gone->Abandon();
        });
      }
    }
    WaitStep(worker->Handle(), silent, quit, quitCode);
    if (Ended(worker->Handle())) worker->NoteThreadEnded();
  }
  if (TImageListPool* main = MainWindow(); main && kind) main->Disarm(*kind);
  // A request to quit that arrived meanwhile is left for the loops outside.
  if (quit) ::PostQuitMessage(quitCode);
  return !worker->Abandoned();
}

}  // namespace qm::ui
