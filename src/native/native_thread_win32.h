// The native engine's thread over the worker base: TNativeThread runs one
// native run; the host starts it and waits in the worker wait loop (cancel,
// watchdog, progress on the dialogs' timers).
#pragma once

#include <functional>

#include "native/spooler.h"
#include "script/session.h"
#include "ui/workers/worker_thread.h"

namespace qm::native {

class TNativeThread : public ui::TWorkerThread, public NativeWorker {
 public:
  explicit TNativeThread(std::function<void(NativeWorker&)> work);
  bool StopRequested() override;
  void ReportProgress(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) override;

 protected:
  void Execute() override;

 private:
  std::function<void(NativeWorker&)> work_;
};

class Win32NativeThreadHost : public NativeThreadHost {
 public:
  explicit Win32NativeThreadHost(Session& session) : session_(session) {}
  bool Run(std::function<void(NativeWorker&)> work) override;

 private:
  Session& session_;
};

}  // namespace qm::native
