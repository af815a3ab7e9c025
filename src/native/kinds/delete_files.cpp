// "Delete Files": the files of one folder that match a mask (no subfolders),
// the last match first. Nothing is recorded and failures are not reported.
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/text.h"

namespace qm::native {

bool DeleteFiles(NativeRun& run, const Items& items) {
  std::string folder = WithTrailingBackslash(items[0]);
  std::string pattern = folder + items[1];
  if (!run.Step(pattern, 102400)) return false;
  run.BeforeChange();
  NativeMachine& machine = run.Machine();
  std::vector<FoundFile> files = machine.FindFiles(folder, items[1], false);
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    std::string path = folder + it->relative;
    machine.SetAttributes(path, file_attr::kNormal);
    machine.EraseFile(path);
  }
  TraceItem(pattern);
  return true;
}

}  // namespace qm::native
