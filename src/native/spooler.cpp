#include "native/spooler.h"

#include "native/native_trace.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

constexpr std::string_view kSpoolerTag = "Native Spooler";
constexpr std::string_view kCancelTag = "Cancel at Native Engine Time";
constexpr const char* kGeneralFailure = "General setup failure";

}  // namespace

bool Spool(TNativeEngine& engine, NativeThreadHost& host, const std::string& name, const QueuedOperation& op,
           bool delay) {
  TVariableManager& vars = engine.vars;
  engine.message.clear();
  // Pinning is the shell's work, not a change this engine logs or undoes; its
  // failures are not the install's.
  if (name == "PIN" || name == "UNPIN") {
    if (engine.shellUpdate) engine.shellUpdate(name);
    return true;
  }
  if (delay) {
    engine.queue.push_back(op);
    engine.grandTotal += QueueWeight(engine.machine, op);
    return true;
  }
  if (engine.lost) {
    // A thread that was given up may still be changing the machine: nothing
    // else may run beside it.
    engine.runResult = -1;
    engine.message = kGeneralFailure;
    engine.stopCause = StopCause::Failure;
    TraceError("The native engine is still busy with an earlier run that did not stop");
    return false;
  }

  bool rollback = name == "ROLLBACK";
  bool clearedCancel = false;
  if (rollback && IsTrue(vars.Get("KUVO_IsCancelled"))) {
    // A rollback's own progress steps must not see the cancel it undoes.
    vars.SetVariable("KUVO_IsCancelled", "FALSE", kSpoolerTag);
    clearedCancel = true;
  }
  std::string mode = name;
  QueuedOperation single = op;
  TNativeEngine* e = &engine;
  bool finished = host.Run([e, mode, single](NativeWorker& worker) {
    NativeRun run(*e, worker, mode);
    run.Execute(single);
  });
  if (!finished) {
    engine.lost = true;
    engine.runResult = -1;
    engine.message = kGeneralFailure;
    engine.stopCause = StopCause::UserCancel;
  }

  bool result = true;
  if (IsTrue(vars.Get("KUVO_IsCancelled"))) {
    if (engine.stopCause == StopCause::None) engine.stopCause = StopCause::UserCancel;
    if (!IsTrue(vars.Get("ABORTEDONERROR")) && !rollback && !engine.surroundings.Silent()) engine.user.ShowCancelled();
    if (IsTrue(vars.Get("ABORTONERROR")))
      result = false;
    else
      vars.SetVariable("ABORTEDONERROR", "TRUE", kCancelTag);
  }
  if (clearedCancel) vars.SetVariable("KUVO_IsCancelled", "TRUE", kSpoolerTag);
  return result;
}

}  // namespace qm::native
