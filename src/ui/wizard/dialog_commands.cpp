/*
 * Implements the wizard's dialog commands and the fetch that walks a wizard loop. DisplayDialog
 * binds and shows the page keyed by its own command index through the process-wide DialogPort,
 * stores the result text in the command's target and, inside a loop, turns Next, Back or Cancel
 * into wizardDirection_. WizardFetch then follows that direction to the next enabled "Display
 * Dialog" or the loop's End. The key of a page shown modally, or hidden, is kept in
 * pendingRelease_ and released just before the next page is bound.
 */
#include "ui/wizard/dialog_commands.h"

#include <optional>

#include "commands/command_context.h"
#include "script/script_error.h"
#include "ui/model/page.h"
#include "ui/wizard/dialog_port.h"

namespace qm::ui {

namespace {

// Set by SetDialogPort; while it is null, only silent runs get past DisplayDialog, and they go on
// with a default Shown.
DialogPort* dialogPort = nullptr;

constexpr std::string_view kDisplayDialog = "Display Dialog";
constexpr std::string_view kWizardLoop = "Wizard Loop";
constexpr std::string_view kEnd = "End";

// The handle goes out as decimal text, tagged with the command that set it; 0 means there is no
// dialog window.
void PublishWindow(Interpreter& in, std::uintptr_t window, std::string_view sourceTag) {
  in.Vars().SetVariable("WINDOWHANDLE", std::to_string(window), sourceTag);
}

// Code 0 stands for a modeless show; the custom result yields its own text upper-cased, and any
// other code yields empty text.
std::string ResultText(int code, const std::string& customText) {
  switch (code) {
    case 0:
      return "NOTMODAL";
    case result::kCancel:
      return "CANCEL";
    case result::kNext:
      return "NEXT";
    case result::kBack:
      return "BACK";
    case result::kCustom:
      return ToUpper(customText);
  }
  return {};
}

// Whether the dialog's condition says skip: the truth of the condition
// variable equals the truth of the skip value.
bool Skipped(CommandContext& ctx) {
  // Argument 4 names the condition variable, and empty means never skip. Example: a true condition
  // with argument 6 true skips, and so does a false condition with argument 6 false.
  std::string condition = ctx.Raw(4);
  if (condition.empty()) return false;
  return IsTrue(ctx.Get(NameOrAsWritten(condition))) == ctx.Bool(6);
}

void DisplayDialog(Interpreter& in) {
  CommandContext ctx(in);
  if (Skipped(ctx)) return;
  // The command's index as text, so each Display Dialog command has its own page, e.g. index 12
  // binds page "12".
  std::string key = std::to_string(in.CurrentIndex());
  in.dialogKey_ = key;
  bool silent = in.GetSession().silent;
  DialogPort* port = dialogPort;
  if (!port && !silent) throw ScriptError("The wizard's dialogs are not available in this build.");

  if (!silent) {
    // The page left by the previous show is released only here, right before the next one is
    // bound.
    if (!in.pendingRelease_.empty()) {
      port->Release(in.pendingRelease_);
      in.pendingRelease_.clear();
    }
    // Drawing is unlocked on both the normal and the exception path, so a failing Bind never
    // leaves the window frozen.
    port->LockDrawing(true);
    try {
      port->Bind(key);
    } catch (...) {
      port->LockDrawing(false);
      throw;
    }
    port->LockDrawing(false);
  }

  bool navigation = in.wizardLoopActive_;
  // Inside a wizard loop every page is shown modally; outside one, argument 3 decides.
  DialogPort::Shown shown = port ? port->Show(key, navigation || ctx.Bool(3)) : DialogPort::Shown{};
  int code = shown.result;
  if (navigation) {
    // The page just shown stays the dialog window; WINDOWHANDLE is left alone.
    in.pendingRelease_ = key;
  } else if (shown.modal) {
    if (port) port->SetDialogWindow(0);
    PublishWindow(in, 0, kDisplayDialog);
    in.pendingRelease_ = key;
  } else {
    // Only a real port can report a modeless show, since the default Shown is modal. Forcing code
    // to 0 makes the stored result NOTMODAL.
    port->SetDialogWindow(shown.window);
    PublishWindow(in, shown.window, kDisplayDialog);
    code = 0;
  }

  // The result is stored only when argument 2 names a target.
  if (!ctx.Raw(2).empty()) ctx.Set(ctx.TargetAsWritten(2), ResultText(code, shown.resultText));

  if (navigation) {
    // Any other code leaves the direction as it was, so the next fetch keeps moving the same way.
    if (code == result::kNext)
      in.wizardDirection_ = 1;
    else if (code == result::kBack)
      in.wizardDirection_ = -1;
    else if (code == result::kCancel)
      in.wizardDirection_ = 0;
  }
}

// The hidden page's key moves to pendingRelease_, so the next DisplayDialog releases it.
void HideDialog(Interpreter& in) {
  if (dialogPort) dialogPort->HideCurrent();
  if (!in.dialogKey_.empty()) {
    in.pendingRelease_ = in.dialogKey_;
    in.dialogKey_.clear();
  }
  if (dialogPort) dialogPort->SetDialogWindow(0);
  PublishWindow(in, 0, "Hide Dialog");
}

// Only flags are set; the interpreter then fetches through WizardFetch, moving forward from this
// command to the first enabled dialog.
void WizardLoop(Interpreter& in) {
  in.wizardLoopActive_ = true;
  in.wizardDirection_ = 1;
}

}  // namespace

void SetDialogPort(DialogPort* port) { dialogPort = port; }
DialogPort* CurrentDialogPort() { return dialogPort; }

void RegisterDialogCommands(CommandTable& table) {
  table.Add(std::string(kDisplayDialog), DisplayDialog);
  table.Add("Hide Dialog", HideDialog);
  table.Add(std::string(kWizardLoop), WizardLoop);
}

// Example: current is 10, Back was pressed, 9 is disabled and 8 is "Display Dialog", so current
// becomes 8 and next becomes 9.
bool WizardFetch(Interpreter& in) {
  const CompiledScript& script = in.Script();
  const size_t count = script.CommandCount();
  // Finds the first enabled End at or after from, or nullopt when there is none.
  auto nextEnd = [&](size_t from) -> std::optional<size_t> {
    for (size_t i = from; i < count; ++i)
      if (!script.IsDisabled(i) && script.CommandName(i) == kEnd) return i;
    return std::nullopt;
  };
  // Navigation ends on the loop's End, which runs next as the block's end.
  auto leaveAt = [&](std::optional<size_t> end) {
    in.wizardLoopActive_ = false;
    // Without an End, the loop is still cleared, and false reports that there is nothing to move
    // to.
    if (!end) return false;
    in.endPending_ = true;
    in.current_ = *end;
    in.next_ = *end + 1;
    return true;
  };

  // A cancel jumps straight to the first End after the current dialog.
  if (in.wizardDirection_ == 0) return leaveAt(nextEnd(in.current_ + 1));
  const long step = in.wizardDirection_ > 0 ? 1 : -1;
  // The index is signed, so stepping back past command 0 ends the search instead of wrapping
  // around.
  for (long i = static_cast<long>(in.current_) + step; i >= 0 && static_cast<size_t>(i) < count; i += step) {
    size_t at = static_cast<size_t>(i);
    if (script.IsDisabled(at)) continue;
    const std::string& name = script.CommandName(at);
    if (name == kDisplayDialog) {
      in.current_ = at;
      in.next_ = at + 1;
      return true;
    }
    if (name == kEnd) return leaveAt(at);
    // Backing out before the first dialog leaves the loop forward.
    if (name == kWizardLoop) return leaveAt(nextEnd(at + 1));
  }
  // Reaching either end of the script without a dialog, End or loop start closes the loop.
  in.wizardLoopActive_ = false;
  return false;
}

}  // namespace qm::ui
