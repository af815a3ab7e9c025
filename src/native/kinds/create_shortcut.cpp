// "Create Shortcut": a shell link in a folder (created when missing), after
// the undo record for the link file.
#include "native/file_copy.h"
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/text.h"

namespace qm::native {

namespace {

int ShowCommand(const std::string& item) {
  if (item == "1") return 3;  // maximised
  if (item == "2") return 7;  // minimised, not activated
  return 1;                   // normal
}

}  // namespace

bool CreateShortcut(NativeRun& run, const Items& items) {
  const std::string& folder = items[2];
  NativeMachine& machine = run.Machine();
  if (!machine.FolderExists(folder) && !run.CreateFolderNested(folder)) return false;
  ShortcutSpec spec;
  spec.linkPath = WithTrailingBackslash(folder) + items[0] + ".lnk";
  if (!run.Step(spec.linkPath, 10240)) return false;
  // A link already there is replaced; a rollback puts it back.
  if (machine.FileExists(spec.linkPath)) MoveAside(run, spec.linkPath);
  RecordId record = run.Record("Create File", spec.linkPath);
  spec.description = items[1];
  spec.target = items[3];
  spec.arguments = items[4];
  spec.workingFolder = items[5].empty() ? std::string() : WithTrailingBackslash(items[5]);
  spec.iconFile = items[6];
  spec.iconIndex = ParseInt32(items[7]).value_or(0);
  spec.showCommand = ShowCommand(items[8]);
  Attempt attempt = run.Settle(run.ChangeWithText([&] { return machine.CreateShortcut(spec); }, spec.linkPath), record);
  if (attempt == Attempt::Done) TraceItem(spec.linkPath);
  return attempt != Attempt::Aborted;
}

}  // namespace qm::native
