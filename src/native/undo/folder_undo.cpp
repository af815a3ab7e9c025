// Undoing "Create Folder": the folders it created, deepest first, each removed
// while it is empty; the first that still holds something ends the walk.
#include "native/native_trace.h"
#include "native/undo/undo_kinds.h"
#include "script/text.h"

namespace qm::native {

bool UndoDeleteFolder(UndoStep& step, const Items& items) {
  NativeMachine& machine = step.machine;
  for (size_t i = 0; i < items.Size(); ++i) {
    std::string folder = WithoutTrailingBackslash(items[i]);
    if (folder.empty()) break;
    if (!machine.FolderExists(folder)) continue;
    if (!machine.FolderIsEmpty(folder)) break;
    Attempt attempt = step.Change(
        [&]() -> uint32_t {
          uint32_t error = machine.RemoveFolder(folder);
          return error != 0 && machine.FolderExists(folder) ? error : 0;
        },
        folder);
    if (!step.GoesOn(attempt)) return false;
    if (attempt != Attempt::Done) break;
    TraceSubItem(folder);
  }
  return step.Progress(items[0]);
}

}  // namespace qm::native
