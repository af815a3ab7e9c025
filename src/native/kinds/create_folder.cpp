// "Create Folder": a folder with its missing parents, after the undo record
// that lists the ones it creates.
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "native/undo_log_files.h"

namespace qm::native {

bool CreateFolder(NativeRun& run, const Items& items) {
  const std::string& folder = items[0];
  if (!run.Step(folder, 1024)) return false;
  RecordId record = run.Record("Create Folder", folder);
  NativeMachine& machine = run.Machine();
  Attempt attempt = run.Change(
      [&]() -> uint32_t {
        uint32_t error = CreateFolders(machine, folder, false, nullptr);
        return error != 0 && !machine.FolderExists(folder) ? error : 0;
      },
      folder);
  if (run.Settle(attempt, record) == Attempt::Aborted) return false;
  TraceItem(folder);
  return true;
}

}  // namespace qm::native
