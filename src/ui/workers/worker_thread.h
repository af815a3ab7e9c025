// The base of every worker thread (the native engine, the installer, the media
// threads, program runs, plug-in calls, file searches, ...). A worker does its
// long work on its own thread and talks to the rest of the engine in three
// ways only:
//  - progress through the progress variables (ReportProgress);
//  - questions and results through synchronous calls run on the GUI thread
//    (OnGuiThread, Completed);
//  - its finished flag, set on the GUI thread when its work is done, after
//    which it posts an empty message so that the waiting loop looks again.
// The GUI thread may ask it to stop (a cooperative flag it polls) and, when it
// does not, give it up: the worker is then marked finished and abandoned. An
// abandoned worker runs on until it ends by itself (or the process ends), but
// nothing it does reaches the engine any more: its reports are dropped and its
// synchronous calls no longer run. It is never killed, since a thread killed
// while it holds the variable store's lock or the heap's would hang the GUI
// thread for ever.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/workers/watchdog.h"
#include "win32/handles.h"

namespace qm::ui {

class TWorkerThread : public std::enable_shared_from_this<TWorkerThread> {
 public:
  explicit TWorkerThread(Watchdog watchdog) : watchdog_(watchdog) {}
  // A worker that no watchdog supervises (TGameUX): a cancel only asks it to stop.
  TWorkerThread() = default;
  virtual ~TWorkerThread() = default;
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  std::optional<Watchdog> WatchdogKind() const { return watchdog_; }
  // A window woken besides the main window when the worker finishes (the
  // dialog window when it started, for the workers that need it).
  void SetOwnerWindow(HWND window) { owner_ = window; }

  // --- GUI thread ---------------------------------------------------------------
  // Creates and starts the thread; the object must be owned by a shared_ptr.
  // Throws ScriptError when no thread can be made.
  void Start();
  HANDLE Handle() const { return thread_.get(); }
  bool Finished() const { return finished_; }
  bool Abandoned() const { return abandoned_; }
  // Asks the worker to stop at its next look at StopRequested.
  void RequestStop() { stop_ = true; }
  // The worker is given up: finished and abandoned from now on.
  void Abandon();
  // The thread has ended: a worker that ended without reaching the GUI thread
  // (no main window any more) counts as finished all the same.
  void NoteThreadEnded();
  // The failure that ended Execute, empty when it returned normally. Read it
  // only once the worker finished without being abandoned.
  const std::string& Failure() const { return failure_; }

 protected:
  // --- Worker thread ------------------------------------------------------------
  // The work. An exception ends it; its text becomes Failure().
  virtual void Execute() = 0;
  // Runs on the GUI thread once Execute returned, just before the finished
  // flag is set: where a worker stores its results. Not run when abandoned.
  virtual void Completed() {}

  bool StopRequested() const { return stop_; }
  // Publishes progress through the progress variables (see progress_report.h).
  void ReportProgress(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t position);
  // Runs call on the GUI thread and waits for it. False when it did not run:
  // the worker was abandoned, or there is no GUI thread to run it.
  bool OnGuiThread(const std::function<void()>& call);

 private:
  static unsigned __stdcall Entry(void* start);
  void Run();

  const std::optional<Watchdog> watchdog_;
  HWND owner_ = nullptr;
  win32::UniqueHandle thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> abandoned_{false};
  std::string failure_;
};

}  // namespace qm::ui
