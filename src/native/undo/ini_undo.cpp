// Undoing INI entries: "Remove INI Entry" deletes the key an installation
// wrote, or takes the value it added out of a list ("a, b"); "Restore INI
// Entry" puts back, in a rollback, the value a write replaced.
#include "native/list_text.h"
#include "native/native_trace.h"
#include "native/undo/undo_kinds.h"

namespace qm::native {

namespace {

std::string Place(const std::string& file, const std::string& section, const std::string& key) {
  return file + ": [" + section + "]" + " " + key + "=";
}

}  // namespace

bool UndoRemoveIniEntry(UndoStep& step, const Items& items) {
  const std::string& file = items[0];
  const std::string& section = items[1];
  const std::string& key = items[2];
  const std::string& added = items[3];
  NativeMachine& machine = step.machine;
  // A file that is gone holds nothing to remove (and a write would create it).
  if (file.empty() || !machine.FileExists(file)) return step.Progress(Place(file, section, key));
  std::optional<std::string> rest = std::string();
  if (!added.empty()) {
    std::string old = machine.ReadIni(file, section, key);
    rest = old.empty() ? std::nullopt : RemoveListEntry(old, added);
  }
  std::string object = Place(file, section, key) + rest.value_or(std::string());
  if (rest) {
    Attempt attempt = step.Change(
        [&] { return machine.WriteIni(file, section, key, rest->empty() ? std::nullopt : rest); }, object);
    if (!step.GoesOn(attempt)) return false;
    if (attempt == Attempt::Done) TraceItem(object);
  }
  return step.Progress(object);
}

bool UndoRestoreIniEntry(UndoStep& step, const Items& items) {
  const std::string& file = items[0];
  const std::string& section = items[1];
  const std::string& key = items[2];
  std::string object = Place(file, section, key) + items[3];
  if (step.uninstall || file.empty()) return step.Progress(object);
  Attempt attempt = step.Change([&] { return step.machine.WriteIni(file, section, key, items[3]); }, object);
  if (!step.GoesOn(attempt)) return false;
  if (attempt == Attempt::Done) TraceItem(object);
  return step.Progress(object);
}

}  // namespace qm::native
