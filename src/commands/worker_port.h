// Commands whose work runs on a worker thread ("Find All Files", and the program
// runs, plug-in calls and archive extraction that follow the same pattern) hand
// the work to the worker port. The window system's port runs it on a worker thread
// and keeps the wizard alive while the interpreter waits, asks the worker to stop
// when the user cancels and gives it up when its watchdog finds it stuck. Tests use
// a port that runs the work on the calling thread.
//
// After the wait every such command ends the same way (ConcludeCancel): a cancel
// shows "Setup cancelled", then either ends the script or marks the run with
// ABORTEDONERROR and lets the command go on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qm {

class Interpreter;

// What the work sees of the engine while it runs on its thread.
class WorkerControl {
 public:
  virtual ~WorkerControl() = default;
  // The user cancelled and the waiting command asked the worker to stop.
  virtual bool StopRequested() const = 0;
  // The progress report: text (or "$IGNORE$" to keep the published one), range
  // and position (-1 keeps them). Also proves to the watchdog that the worker lives.
  virtual void ReportProgress(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) = 0;
};

struct WorkerJob {
  // The watchdog timer that supervises the worker after a cancel ("tfafTimer", ...).
  std::string_view watchdog;
  // The work (worker thread). It runs inside the file-system bracket of the
  // script's bitness mode, since redirection is a per-thread setting.
  std::function<void(WorkerControl&)> work;
};

struct WorkerOutcome {
  // False when the watchdog gave the worker up: what it produced must not be read.
  bool finished = true;
  // The failure that ended the work early, empty when it returned normally.
  std::string failure;
};

class WorkerPort {
 public:
  virtual ~WorkerPort() = default;
  // Runs the job and returns when it finished or was given up.
  virtual WorkerOutcome Run(const WorkerJob& job, const std::string& bitnessMode, bool silent) = 0;
  // The "Setup cancelled" box with the error icon (taskbar in its error state while
  // it is open).
  virtual void ShowCancelled(const std::string& caption) = 0;
};

// The end of the cancellation protocol, after the wait: when KUVO_IsCancelled is
// true, shows "Setup cancelled" (unless ABORTEDONERROR is already true or the run
// is silent); then with ABORTONERROR true rolls the native engine back and ends the
// script; otherwise sets ABORTEDONERROR to "TRUE" with cancelTag and lets the
// command go on.
enum class CancelEnd {
  NotCancelled,
  Marked,      // ABORTEDONERROR is set; the command goes on
  ScriptEnds,  // the command stops here
};
CancelEnd ConcludeCancel(Interpreter& in, WorkerPort& port, std::string_view cancelTag);

}  // namespace qm
