// "Copy/Move Local Files": files already on the machine that match a mask
// (below subfolders too, when asked) copied or moved to a destination folder,
// each through the file-copy procedure with its own undo record.
#include "native/file_copy.h"
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/text.h"

namespace qm::native {

bool CopyMoveLocalFiles(NativeRun& run, const Items& items) {
  std::string sourceFolder = WithTrailingBackslash(items[0]);
  const std::string& mask = items[1];
  std::string destinationFolder = WithTrailingBackslash(items[2]);
  bool copy = items.Flag(3);
  std::string newName = items[5];
  if (mask.find_first_of("?*") != std::string::npos || newName.find_first_of("?*") != std::string::npos)
    newName.clear();
  std::string summary = sourceFolder + mask + " -> " + destinationFolder;
  if (!run.Delayed() && !run.Step(summary, 1048576)) return false;

  NativeMachine& machine = run.Machine();
  for (const FoundFile& file : machine.FindFiles(sourceFolder, mask, items.Flag(4))) {
    std::string source = sourceFolder + file.relative;
    std::string folder = destinationFolder + ExtractFileDir(file.relative);
    if (!machine.FolderExists(folder) && !run.CreateFolderNested(folder)) return false;
    std::string destination = folder + (newName.empty() ? ExtractFileName(file.relative) : newName);
    CopyJob job;
    job.source = source;
    job.target = destination;
    job.move = !copy;
    job.failureText = source + "\r->\r" + destination;
    CopyResult result = CopyFileProcedure(run, job);
    if (result.outcome == CopyResult::Stopped) return false;
    if (result.outcome == CopyResult::Copied) TraceItem(source + " -> " + destination);
  }
  TraceItem(summary);
  return true;
}

}  // namespace qm::native
