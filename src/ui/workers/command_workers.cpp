/*
 * Provides the WorkerPort that runs one command's job on a TCommandWorker thread and waits for it
 * through RunWorker. The job names its watchdog by text, which is resolved when the worker is
 * built. The worker applies the bitness mode's file-system redirection on its own thread and hands
 * its work a Control that forwards stop checks and progress reports to the thread.
 */
#include "ui/workers/command_workers.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "texts/bootstrap_texts.h"
#include "ui/mainwindow/main_window.h"
#include "ui/messages/error_box.h"
#include "ui/messages/message_commands.h"
#include "ui/workers/worker_wait.h"
#include "win32/fs_redirection.h"

namespace qm::ui {

namespace {

constexpr int kSetupCancelled = 116;  // "Setup cancelled"

// A linear search over the table; an unknown name throws logic_error, so no worker is built.
Watchdog WatchdogNamed(std::string_view name) {
  for (int i = 0; i < kWatchdogCount; ++i)
    if (Describe(static_cast<Watchdog>(i)).name == name) return static_cast<Watchdog>(i);
  throw std::logic_error("No watchdog is called " + std::string(name));
}

// A worker thread that runs one command's job.
class TCommandWorker : public TWorkerThread {
 public:
  TCommandWorker(const WorkerJob& job, std::string bitnessMode)
      : TWorkerThread(WatchdogNamed(job.watchdog)), work_(job.work), bitnessMode_(std::move(bitnessMode)),
        control_(*this) {}

 protected:
  void Execute() override {
    // Redirection is a setting of each thread: the worker brackets itself.
    win32::FsRedirectionBracket bracket(bitnessMode_);
    work_(control_);
  }

 private:
  class Control : public WorkerControl {
   public:
    explicit Control(TCommandWorker& worker) : worker_(worker) {}
    bool StopRequested() const override { return worker_.StopRequested(); }
    void ReportProgress(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) override {
      worker_.ReportProgress(text, minimum, maximum, position);
    }

   private:
    TCommandWorker& worker_;
  };

  std::function<void(WorkerControl&)> work_;
  const std::string bitnessMode_;
  // Declared last, after the members it is built beside, and holds a reference back to its worker.
  Control control_;
};

class CommandWorkerPort : public WorkerPort {
 public:
  WorkerOutcome Run(const WorkerJob& job, const std::string& bitnessMode, bool silent) override {
    auto worker = std::make_shared<TCommandWorker>(job, bitnessMode);
    WorkerOutcome outcome;
    outcome.finished = RunWorker(worker, silent);
    // Failure is read only when the worker finished unabandoned; a given-up worker reports
    // finished as false and no failure.
    if (outcome.finished) outcome.failure = worker->Failure();
    return outcome;
  }

  void ShowCancelled(const std::string& caption) override { ShowErrorBox(caption, BootstrapText(kSetupCancelled)); }
};

}  // namespace

WorkerPort& CommandWorkers() {
  // A function-local static, so one port serves the whole process.
  static CommandWorkerPort port;
  return port;
}

}  // namespace qm::ui
