// Undoing a service the installation created: it is stopped first (its program
// is to be removed next and cannot be while it runs), waiting a bounded time,
// then deleted.
#include "native/native_trace.h"
#include "native/undo/undo_kinds.h"

namespace qm::native {

namespace {

constexpr uint32_t kServiceMissing = 1060;         // ERROR_SERVICE_DOES_NOT_EXIST
constexpr uint32_t kServiceMarkedForDelete = 1072;  // ERROR_SERVICE_MARKED_FOR_DELETE
constexpr uint32_t kStopped = 1;                   // SERVICE_STOPPED
constexpr unsigned kStopPollMs = 250;
constexpr unsigned kStopWaitMs = 30000;

// Stops a running service and waits until it has stopped, for at most the
// bounded time (or until an uninstall is cancelled).
void StopService(UndoStep& step, const std::string& name) {
  NativeMachine& machine = step.machine;
  uint32_t state = machine.ServiceState(name);
  if (state == 0 || state == kStopped) return;
  if (machine.ServiceStop(name) != 0) {
    TraceSubItem("the service did not take the stop request: " + name);
    return;
  }
  std::function<bool()> stop = step.StopTest();
  for (unsigned waited = 0; waited < kStopWaitMs && !stop(); waited += kStopPollMs) {
    state = machine.ServiceState(name);
    if (state == 0 || state == kStopped) return;
    machine.Pause(kStopPollMs, stop);
  }
  TraceSubItem("the service has not stopped: " + name);
}

}  // namespace

bool UndoDeleteService(UndoStep& step, const Items& items) {
  const std::string& name = items[0];
  if (name.empty()) {
    step.NotUndone("The undo record names no service");
    return step.Progress(name);
  }
  NativeMachine& machine = step.machine;
  Attempt attempt = step.Change([&] { return machine.ServiceManagerOpen(); }, name);
  if (!step.GoesOn(attempt)) return false;
  bool present = false;
  if (attempt == Attempt::Done) {
    attempt = step.Change(
        [&]() -> uint32_t {
          uint32_t error = machine.ServiceOpen(name);
          present = error == 0;
          return error == kServiceMissing ? 0 : error;
        },
        name);
    if (!step.GoesOn(attempt)) return false;
  }
  if (present) {
    StopService(step, name);
    attempt = step.Change(
        [&]() -> uint32_t {
          uint32_t error = machine.ServiceDelete(name);
          return error == kServiceMissing || error == kServiceMarkedForDelete ? 0 : error;
        },
        name);
    if (!step.GoesOn(attempt)) return false;
  }
  if (attempt == Attempt::Done) TraceItem(name);
  return step.Progress(name);
}

}  // namespace qm::native
