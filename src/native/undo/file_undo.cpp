// Undoing files: "Delete File" removes a file the engine put in place, and
// "Restore File" puts back, in a rollback, the file it had moved aside to make
// room (an uninstall only clears such a backup away).
#include <cctype>

#include "native/file_copy.h"
#include "native/native_trace.h"
#include "native/undo/undo_kinds.h"
#include "script/text.h"

namespace qm::native {

namespace {

// "move." followed by digits: the placeholder a locked target's replacement
// waits in until the next restart (the copy procedure names it so).
bool IsPlaceholder(const std::string& path) {
  std::string name = ExtractFileName(path);
  if (name.size() <= 5 || !EqualsNoCase(std::string_view(name).substr(0, 5), "move.")) return false;
  for (size_t i = 5; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Withdraws a replacement of path that waits for the next restart: the file
// there now is not the one the engine installed.
bool WithdrawPendingReplacement(NativeMachine& machine, const std::string& path) {
  for (const auto& [from, to] : machine.RestartMoves()) {
    if (!EqualsNoCase(to, path) || !IsPlaceholder(from)) continue;
    if (machine.CancelRestartMove(from) != 0) continue;
    machine.SetAttributes(from, file_attr::kNormal);
    if (machine.EraseFile(from) != 0 && machine.FileExists(from)) machine.MoveAtRestart(from, "");
    TraceSubItem("replacement at restart withdrawn: " + from + " -> " + path);
    return true;
  }
  return false;
}

}  // namespace

uint32_t RemoveInstalledFile(NativeRun& run, const std::string& path) {
  NativeMachine& machine = run.Machine();
  if (WithdrawPendingReplacement(machine, path)) return 0;
  if (!machine.FileExists(path)) return 0;
  machine.SetAttributes(path, file_attr::kNormal);
  uint32_t error = machine.EraseFile(path);
  if (error == 0 || !machine.FileExists(path)) return 0;
  if (machine.CanOpenExclusively(path) && machine.EraseFile(path) == 0) return 0;
  // In use: out of the way now, gone at the next restart.
  std::string aside = FirstFreeName(machine, path);
  if (machine.Rename(path, aside) == 0) {
    machine.MoveAtRestart(aside, "");
    return 0;
  }
  if (machine.MoveAtRestart(path, "") == 0) {
    run.Engine().restart = true;
    TraceSubItem("deleted at the next restart: " + path);
    return 0;
  }
  return error;
}

bool UndoDeleteFile(UndoStep& step, const Items& items) {
  const std::string& path = items[0];
  if (path.empty()) {
    step.NotUndone("The undo record names no file");
    return step.Progress(path);
  }
  Attempt attempt = step.Change([&] { return RemoveInstalledFile(step.run, path); }, path);
  if (!step.GoesOn(attempt)) return false;
  if (attempt == Attempt::Done) TraceSubItem(path);
  return step.Progress(path);
}

bool UndoRestoreFile(UndoStep& step, const Items& items) {
  const std::string& backup = items[0];
  const std::string& original = items[1];
  if (backup.empty() || original.empty()) {
    step.NotUndone("The undo record names no file to restore");
    return step.Progress(original);
  }
  NativeMachine& machine = step.machine;
  if (!machine.FileExists(backup)) return step.Progress(original);
  // A backup of a file in use was to go at the next restart; it stays now.
  machine.CancelRestartMove(backup);
  Attempt attempt;
  if (step.uninstall) {
    attempt = step.Change([&] { return RemoveInstalledFile(step.run, backup); }, backup);
  } else {
    attempt = step.Change(
        [&]() -> uint32_t {
          if (machine.FileExists(original)) machine.SetAttributes(original, file_attr::kNormal);
          return machine.Rename(backup, original, true);
        },
        original);
    // What cannot be put back stays where it is, with its record, for another try.
    if (attempt != Attempt::Done && machine.FileExists(backup)) TraceSubItem("kept aside: " + backup);
  }
  if (!step.GoesOn(attempt)) return false;
  if (attempt == Attempt::Done) TraceSubItem(step.uninstall ? backup : original);
  return step.Progress(original);
}

}  // namespace qm::native
