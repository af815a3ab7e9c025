/*
 * Maps each undo element to its body and reread flag, splits a record's data line into items, and
 * implements UndoStep's thin wrappers over NativeRun. A body gets a step and its items, reports
 * progress, makes each change through Change under the run's error policy, and reads GoesOn and
 * Progress to know whether to go on.
 */
#include "native/undo/undo_kinds.h"

#include "native/native_trace.h"
#include "script/comma_text.h"

namespace qm::native {

const UndoKind* FindUndoKind(std::string_view element) {
  static const UndoKind kinds[] = {
      {"Delete Registry", UndoDeleteRegistry, true},
      {"Delete File", UndoDeleteFile, false},
      {"Unshare File", UndoUnshareFile, false},
      {"Unshare Self Registering File", UndoUnshareSelfRegisteringFile, false},
      {"Unregister File", UndoUnregisterFile, false},
      {"Remove Assembly", UndoRemoveAssembly, false},
      {"Delete Service", UndoDeleteService, false},
      {"Delete ODBC Driver", UndoDeleteOdbcDriver, true},
      {"Remove ODBC DSN", UndoRemoveOdbcDsn, true},
      {"Delete Environment", UndoDeleteEnvironment, true},
      {"Remove INI Entry", UndoRemoveIniEntry, true},
      {"Delete Folder", UndoDeleteFolder, false},
      {"Restore File", UndoRestoreFile, false},
      {"Restore Registry", UndoRestoreRegistry, false},
      {"Restore INI Entry", UndoRestoreIniEntry, false},
  };
  // The lookup is an exact, case-sensitive comparison; an unknown element gets null.
  for (const UndoKind& kind : kinds)
    if (kind.element == element) return &kind;
  return nullptr;
}

std::vector<std::string> RecordItems(const std::string& data, bool reread) {
  std::vector<std::string> items = FromCommaText(data);
  // For example, data that reads as one item which is itself comma text is split again. It stops
  // once it splits into more items, or when reading no longer changes it.
  while (reread && items.size() == 1) {
    std::vector<std::string> again = FromCommaText(items[0]);
    if (again == items) break;
    items = std::move(again);
  }
  return items;
}

bool UndoStep::Progress(const std::string& text) { return Progress(text, weight); }

bool UndoStep::Progress(const std::string& text, int64_t amount) {
  bool goOn = run.Step(text, amount);
  // In a rollback, Step's false is ignored, so a cancel never stops it.
  return goOn || !uninstall;
}

Attempt UndoStep::Change(const std::function<uint32_t()>& change, const std::string& object) {
  return run.Change(change, object);
}

void UndoStep::NotUndone(const std::string& why) {
  TraceError(why);
  run.NoteNotUndone();
}

std::function<bool()> UndoStep::StopTest() {
  // A rollback never asks a program it started or waits for to stop.
  if (!uninstall) return [] { return false; };
  return [this] { return run.StopRequested(); };
}

}  // namespace qm::native
