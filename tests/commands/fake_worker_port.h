// A worker port that runs the work on the calling thread. A test can make the user
// cancel after a number of progress reports, or have the watchdog give the worker
// up; the port records the reports and the "Setup cancelled" boxes.
#pragma once

#include <string>
#include <vector>

#include "commands/worker_port.h"
#include "script/variables.h"

namespace qm::testing {

class FakeWorkerPort : public WorkerPort, private WorkerControl {
 public:
  explicit FakeWorkerPort(TVariableManager& vars) : vars_(vars) {}

  int cancelAfterReports = -1;  // the user cancels after this many reports (-1: never)
  bool giveUp = false;          // the watchdog gives the worker up after a cancel
  std::vector<std::string> reports;  // "text|position"
  std::vector<std::string> watchdogs;
  std::vector<std::string> bitnessModes;
  std::vector<std::string> cancelBoxes;  // captions

  WorkerOutcome Run(const WorkerJob& job, const std::string& bitnessMode, bool silent) override {
    (void)silent;
    watchdogs.emplace_back(job.watchdog);
    bitnessModes.push_back(bitnessMode);
    stop_ = IsTrue(vars_.Get("KUVO_IsCancelled"));
    WorkerOutcome outcome;
    try {
      job.work(*this);
    } catch (const std::exception& e) {
      outcome.failure = e.what();
    }
    outcome.finished = !(stop_ && giveUp);
    return outcome;
  }

  void ShowCancelled(const std::string& caption) override { cancelBoxes.push_back(caption); }

 private:
  bool StopRequested() const override { return stop_; }
  void ReportProgress(std::string_view text, int64_t, int64_t, int64_t position) override {
    reports.push_back(std::string(text) + "|" + std::to_string(position));
    if (cancelAfterReports >= 0 && static_cast<int>(reports.size()) >= cancelAfterReports) {
      vars_.SetVariable("KUVO_IsCancelled", "TRUE", "test");
      stop_ = true;
    }
  }

  TVariableManager& vars_;
  bool stop_ = false;
};

}  // namespace qm::testing
