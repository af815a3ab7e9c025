// "Control Service": start a service, or stop it (and delete it), waiting for
// it when asked. Nothing is recorded.
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/text.h"

namespace qm::native {

namespace {

constexpr unsigned kPollMs = 1000;
constexpr uint32_t kStartPending = 2, kStopPending = 3;

// Polls the service while it is in the pending state; a cancel ends the wait.
void WaitWhile(NativeRun& run, const std::string& name, uint32_t pending) {
  NativeMachine& machine = run.Machine();
  auto stop = [&] { return run.StopRequested(); };
  while (!run.StopRequested() && machine.ServiceState(name) == pending) machine.Pause(kPollMs, stop);
}

}  // namespace

bool ControlService(NativeRun& run, const Items& items) {
  const std::string& name = items[0];
  const std::string& argument = items[1];
  std::string text = name + ", " + argument;
  if (!run.Step(text, 0)) return false;
  NativeMachine& machine = run.Machine();

  Attempt opened = run.Change([&] { return machine.ServiceManagerOpen(); }, text);
  if (opened == Attempt::Done) opened = run.Change([&] { return machine.ServiceOpen(name); }, text);
  if (opened == Attempt::Aborted) return false;
  if (opened == Attempt::Done) {
    int64_t action = ParseInt64(items[2]).value_or(0) % 3;
    if (action < 0) action += 3;
    bool wait = items.Flag(3);
    if (action == 0) {
      Attempt started = run.Change([&] { return machine.ServiceStart(name, argument); }, text);
      if (started == Attempt::Aborted) return false;
      if (started == Attempt::Done && wait) WaitWhile(run, name, kStartPending);
    } else {
      Attempt stopped = run.Change([&] { return machine.ServiceStop(name); }, text);
      if (stopped == Attempt::Aborted) return false;
      if (stopped == Attempt::Done && wait) WaitWhile(run, name, kStopPending);
      if (stopped == Attempt::Done && action == 2 &&
          run.Change([&] { return machine.ServiceDelete(name); }, text) == Attempt::Aborted)
        return false;
    }
  }
  TraceItem(text);
  return true;
}

}  // namespace qm::native
