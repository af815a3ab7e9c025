// The worker threads that run programs: TRunApp asks the shell to open a
// program or document ("Run Program", "Run Light Mode Setup"), TRunAs creates a
// process with other rights ("Run Program As"). Each waits for the program when
// asked to, looking once a second whether the user cancelled, in which case it
// stops waiting (the program goes on running).
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "commands/run_jobs.h"
#include "ui/workers/worker_thread.h"
#include "win32/handles.h"

namespace qm {

// A program started by a worker, for whoever must know when it ends.
class Win32RunningProgram : public RunningProgram {
 public:
  explicit Win32RunningProgram(win32::UniqueHandle process) : process_(std::move(process)) {}
  bool Ended() override { return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
  bool WaitForEnd(unsigned timeoutMs) override {
    return ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
  }

 private:
  win32::UniqueHandle process_;
};

// What both program workers share: the result, and the started process, which
// stays known even when the worker is given up.
class TProgramThread : public ui::TWorkerThread {
 public:
  using TWorkerThread::TWorkerThread;
  // The result; read it once the worker finished (not given up).
  RunResult Result() const { return result_; }
  std::shared_ptr<RunningProgram> Process() const;

 protected:
  // Waits for the process (when asked to) and reads its exit code.
  void Finish(win32::UniqueHandle process, bool wait);
  RunResult result_;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<RunningProgram> process_;
};

class TRunApp : public TProgramThread {
 public:
  TRunApp(RunJob job, std::string bitnessMode);

 protected:
  void Execute() override;

 private:
  RunJob job_;
  std::string bitnessMode_;
};

class TRunAs : public TProgramThread {
 public:
  // Takes the job's texts; the job keeps its password, which is wiped with it.
  TRunAs(const RunAsJob& job, std::string bitnessMode);
  ~TRunAs() override;

 protected:
  void Execute() override;

 private:
  win32::UniqueHandle Start();

  std::string program_, folder_, arguments_, user_, password_, domain_, environment_;
  int showMode_ = 0;
  bool wait_ = true;
  std::string bitnessMode_;
};

}  // namespace qm
