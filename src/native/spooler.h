// The spooler: every native operation, and the run modes "DELAYEDINSTALL",
// "UNINSTALL" and "ROLLBACK", pass through it. With the delay option it queues
// the operation for Apply Changes; otherwise it runs it on the native thread
// while the GUI thread waits, and turns a cancel into the script's answer.
#pragma once

#include <functional>
#include <string>

#include "native/executor.h"

namespace qm::native {

// Runs native work on its own thread while the GUI thread waits in the worker
// wait loop (a cancel asks the thread to stop and arms its watchdog).
class NativeThreadHost {
 public:
  virtual ~NativeThreadHost() = default;
  // False when the watchdog gave the thread up before it ended.
  virtual bool Run(std::function<void(NativeWorker&)> work) = 0;
};

// Queues or runs an operation (name = its kind) or a run mode (name = the mode,
// op empty). True to go on with the script; false when the run was cancelled
// and ABORTONERROR asks the script to end. The run's own result is left in the
// engine (runResult, message, stopCause).
bool Spool(TNativeEngine& engine, NativeThreadHost& host, const std::string& name, const QueuedOperation& op,
           bool delay);

}  // namespace qm::native
