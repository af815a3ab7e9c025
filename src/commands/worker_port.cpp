#include "commands/worker_port.h"

#include "script/interpreter.h"

namespace qm {

CancelEnd ConcludeCancel(Interpreter& in, WorkerPort& port, std::string_view cancelTag) {
  TVariableManager& vars = in.Vars();
  if (!IsTrue(vars.Get("KUVO_IsCancelled"))) return CancelEnd::NotCancelled;
  bool silent = in.GetSession().silent || IsTrue(vars.Get("SILENT"));
  if (!IsTrue(vars.Get("ABORTEDONERROR")) && !silent) port.ShowCancelled(MessageCaption(in.GetSession()));
  if (IsTrue(vars.Get("ABORTONERROR"))) {
    in.Services().RollBackAfterCancel();
    in.EndRun();
    return CancelEnd::ScriptEnds;
  }
  vars.SetVariable("ABORTEDONERROR", "TRUE", cancelTag);
  return CancelEnd::Marked;
}

}  // namespace qm
