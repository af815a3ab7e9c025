// The error and overwrite policies: what the engine does when a change fails,
// and whether an existing file is replaced. Both follow script variables
// (NATIVE_ERROR, NATIVE_OVERWRITE, NATIVE_OVERWRITE_OLDER) and otherwise ask the
// user with a five-button box; a silent run never asks.
#include "native/executor.h"
#include "native/file_versions.h"
#include "native/native_trace.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

constexpr std::string_view kErrorTag = "Native Error Processor";
constexpr std::string_view kOverwriteTag = "Native Overwrite Processor";
constexpr const char* kTryAgain = "Would you like to try again?";
constexpr const char* kOverwriteQuestion = "Would you like to overwrite this file?";

std::string DateOrUnknown(NativeMachine& machine, const std::string& path) {
  std::string date = machine.DateText(path);
  return date.empty() ? "<unknown date>" : date;
}

}  // namespace

// A rollback never stops halfway and never cancels: a change it cannot undo
// (after the retries the policy allows) is passed over and counted, so that the
// rollback reports itself incomplete.
ErrorAnswer NativeRun::RollbackErrorPolicy(const std::string& message) {
  TVariableManager& vars = Vars();
  std::string policy = ToUpper(vars.Get("NATIVE_ERROR"));
  bool retry = false;
  if (policy == "RETRY") {
    if (automaticRetries_ < engine_.maxAutomaticRetries) {
      ++automaticRetries_;
      Machine().Pause(engine_.retryPauseMs, [] { return false; });
      retry = true;
    }
  } else if (policy != "ABORT" && policy != "IGNORE" && !Silent()) {
    switch (engine_.user.AskError(message + "\r\r" + kTryAgain)) {
      case Choice::YesToAll:
        vars.SetVariable("NATIVE_ERROR", "RETRY", kErrorTag);
        [[fallthrough]];
      case Choice::Yes:
        retry = true;
        break;
      case Choice::NoToAll:
        vars.SetVariable("NATIVE_ERROR", "IGNORE", kErrorTag);
        break;
      case Choice::No:
      case Choice::Cancel:
        break;
    }
  }
  if (retry) return ErrorAnswer::Retry;
  NoteNotUndone();
  TraceSubItem("not undone");
  return ErrorAnswer::Ignore;
}

ErrorAnswer NativeRun::ErrorPolicy(const std::string& message) {
  TraceError(message);
  if (mode_ == "ROLLBACK") return RollbackErrorPolicy(message);
  TVariableManager& vars = Vars();
  std::string policy = ToUpper(vars.Get("NATIVE_ERROR"));
  if (policy == "RETRY") {
    // A failure that does not go away is not retried for ever: after a few
    // tries, or when the user cancels, the policy aborts instead.
    auto stop = [this] { return StopRequested(); };
    if (!StopRequested() && automaticRetries_ < engine_.maxAutomaticRetries) {
      ++automaticRetries_;
      Machine().Pause(engine_.retryPauseMs, stop);
      if (!StopRequested()) return ErrorAnswer::Retry;
    }
    engine_.stopCause = StopRequested() ? StopCause::UserCancel : StopCause::Failure;
    SetCancelled(kErrorTag);
    return ErrorAnswer::Abort;
  }
  if (policy == "ABORT") {
    engine_.stopCause = StopCause::Failure;
    SetCancelled(kErrorTag);
    return ErrorAnswer::Abort;
  }
  if (policy == "IGNORE" || Silent()) return ErrorAnswer::Ignore;
  switch (engine_.user.AskError(message + "\r\r" + kTryAgain)) {
    case Choice::Yes:
      return ErrorAnswer::Retry;
    case Choice::YesToAll:
      vars.SetVariable("NATIVE_ERROR", "RETRY", kErrorTag);
      return ErrorAnswer::Retry;
    case Choice::No:
      return ErrorAnswer::Ignore;
    case Choice::NoToAll:
      vars.SetVariable("NATIVE_ERROR", "IGNORE", kErrorTag);
      return ErrorAnswer::Ignore;
    case Choice::Cancel:
      break;
  }
  engine_.stopCause = StopCause::UserCancel;
  SetCancelled(kErrorTag);
  return ErrorAnswer::Abort;
}

OverwriteAnswer NativeRun::OverwritePolicy(const std::string& source, const std::string& target) {
  NativeMachine& machine = Machine();
  if (!machine.FileExists(target)) return OverwriteAnswer::Replace;
  TVariableManager& vars = Vars();
  std::string policy = ToUpper(vars.Get("NATIVE_OVERWRITE"));
  bool older = EqualsNoCase(vars.Get("NATIVE_OVERWRITE_OLDER"), "TRUE");
  if (policy == "NEVER") return OverwriteAnswer::Keep;
  if (policy == "ALWAYS" && older) return OverwriteAnswer::Replace;

  std::optional<FileVersion> sourceVersion = machine.Version(source), targetVersion = machine.Version(target);
  bool newer = IsNewer(sourceVersion, machine.WriteTime(source), targetVersion, machine.WriteTime(target));
  if (policy == "ALWAYS" && newer) return OverwriteAnswer::Replace;
  if (!newer && !older) return OverwriteAnswer::Keep;
  // Nobody can answer in a silent run: a newer file replaces the old one, an
  // older or equal one leaves it.
  if (Silent()) return newer ? OverwriteAnswer::Replace : OverwriteAnswer::Keep;

  std::string text = target + "\r\r" + "Old file version: " + VersionText(targetVersion) + "\r" +
                     "Old file date: " + DateOrUnknown(machine, target) + "\r\r" +
                     "New file version: " + VersionText(sourceVersion) + "\r" +
                     "New file date: " + DateOrUnknown(machine, source) + "\r\r" + kOverwriteQuestion;
  switch (engine_.user.AskOverwrite(text)) {
    case Choice::Yes:
      return OverwriteAnswer::Replace;
    case Choice::YesToAll:
      vars.SetVariable("NATIVE_OVERWRITE", "ALWAYS", kOverwriteTag);
      return OverwriteAnswer::Replace;
    case Choice::No:
      return OverwriteAnswer::Keep;
    case Choice::NoToAll:
      vars.SetVariable("NATIVE_OVERWRITE", "NEVER", kOverwriteTag);
      return OverwriteAnswer::Keep;
    case Choice::Cancel:
      break;
  }
  engine_.stopCause = StopCause::UserCancel;
  SetCancelled(kErrorTag);
  return OverwriteAnswer::Cancel;
}

}  // namespace qm::native
