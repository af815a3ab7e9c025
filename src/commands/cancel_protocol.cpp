#include "commands/cancel_protocol.h"

#include "texts/bootstrap_texts.h"

namespace qm {

namespace {

constexpr int kSetupCancelledText = 116;  // "Setup cancelled"

}  // namespace

AfterCancel FinishCancellableWait(Interpreter& in, std::string_view cancelTag,
                                  const std::function<void(const std::string&)>& showError) {
  TVariableManager& vars = in.Vars();
  if (!IsTrue(vars.Get("KUVO_IsCancelled"))) return AfterCancel::Continue;
  if (!IsTrue(vars.Get("ABORTEDONERROR")) && !in.GetSession().silent) showError(BootstrapText(kSetupCancelledText));
  if (IsTrue(vars.Get("ABORTONERROR"))) {
    in.Services().RollBackAfterCancel();
    in.EndRun();
    return AfterCancel::ScriptEnds;
  }
  vars.SetVariable("ABORTEDONERROR", "TRUE", cancelTag);
  return AfterCancel::Continue;
}

}  // namespace qm
