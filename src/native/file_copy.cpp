#include "native/file_copy.h"

#include "native/native_trace.h"
#include "native/undo_log_files.h"
#include "script/comma_text.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

constexpr std::string_view kBackupTag = "Native Progress";
constexpr const char* kTemporarySeparator = ".~qm";
constexpr const char* kBackupSeparator = ".~qmb";

CopyResult Ended(CopyResult result, CopyResult::Outcome outcome) {
  result.outcome = outcome;
  return result;
}

// Copies source to a temporary name beside the final one and renames it into
// place. Answers 0 or the error of the step that failed; the temporary file is
// gone afterwards unless it could not be deleted (then tmpGone is false).
uint32_t CopyThroughTemporary(NativeRun& run, const CopyJob& job, const std::string& placedAt, int64_t size,
                              bool& tmpGone) {
  NativeMachine& machine = run.Machine();
  std::string tmp = FirstFreeName(machine, placedAt, kTemporarySeparator);
  RecordId tmpRecord = run.Record("Create File", tmp);
  // The records of the target and its temporary name reach the disk together,
  // before anything is written.
  run.BeforeChange();

  TVariableManager& vars = run.Vars();
  vars.SetVariable("NATIVE_PROGRESS_BACKUP", vars.Get("NATIVE_PROGRESS"), kBackupTag);
  bool counted = run.Delayed() || run.ByteProgress();
  int64_t reported = 0;
  run.Step(job.target, 0);
  uint32_t code = machine.CopyWithProgress(job.source, tmp, job.move, [&](int64_t transferred) {
    if (counted && transferred > reported) {
      run.Step("$IGNORE$", transferred - reported);
      reported = transferred;
    }
    return !run.StopRequested();
  });
  bool plain = false;
  if (code != 0 && job.fallback && !run.StopRequested()) {
    vars.SetVariable("NATIVE_PROGRESS", vars.Get("NATIVE_PROGRESS_BACKUP"), kBackupTag);
    machine.EraseFile(tmp);
    run.Step(job.target, counted ? size : 0);
    code = machine.CopyPlain(job.source, tmp, job.move);
    plain = true;
  }
  if (code == 0) code = machine.Rename(tmp, placedAt, true);
  if (code == 0) {
    // A machine that never reports copy progress still counts the file whole.
    if (counted && !plain && reported < size) run.Step("$IGNORE$", size - reported);
    tmpGone = true;
    return 0;
  }
  vars.SetVariable("NATIVE_PROGRESS", vars.Get("NATIVE_PROGRESS_BACKUP"), kBackupTag);
  machine.SetAttributes(tmp, file_attr::kNormal);
  machine.EraseFile(tmp);
  tmpGone = !machine.FileExists(tmp);
  if (tmpGone) run.Drop(tmpRecord);
  return code;
}

}  // namespace

std::string FirstFreeName(NativeMachine& machine, const std::string& path, const std::string& separator) {
  for (int n = 0;; ++n) {
    std::string name = path + separator + std::to_string(n);
    if (!machine.Attributes(name)) return name;
  }
}

std::string PlaceholderFolder(NativeRun& run) {
  TVariableManager& vars = run.Vars();
  std::string base = run.Engine().surroundings.CacheBase(IsTrue(vars.Get("ALLUSERS")));
  return WithTrailingBackslash(base) + vars.Get("REVISIONCODE") + "\\";
}

bool MoveAside(NativeRun& run, const std::string& path) {
  NativeMachine& machine = run.Machine();
  std::optional<uint32_t> attributes = machine.Attributes(path);
  // A read-only file is moved like any other: its attributes go first.
  machine.SetAttributes(path, file_attr::kNormal);
  bool inUse = !machine.CanOpenExclusively(path);
  std::string aside = inUse ? FirstFreeName(machine, path) : FirstFreeName(machine, path, kBackupSeparator);
  RecordId record = run.Record("Back Up File", ToCommaText({aside, path}));
  run.BeforeChange();
  if (machine.Rename(path, aside) != 0) {
    run.Drop(record);
    return false;
  }
  if (inUse) {
    machine.MoveAtRestart(aside, "");
  } else {
    if (attributes) machine.SetAttributes(aside, *attributes);
    run.Engine().backups.push_back({aside, run.Bitness()});
  }
  return true;
}

std::string FreeTarget(NativeRun& run, const std::string& target, bool& atRestart) {
  NativeMachine& machine = run.Machine();
  atRestart = false;
  if (!machine.FileExists(target)) return target;
  run.BeforeChange();
  if (MoveAside(run, target)) return target;
  // What cannot be moved but can be opened alone is deleted (a rollback cannot
  // bring it back).
  if (machine.CanOpenExclusively(target) && machine.EraseFile(target) == 0) {
    TraceSubItem("replaced without a backup: " + target);
    return target;
  }
  if (!machine.FileExists(target)) return target;
  // Locked: the new file waits beside it and takes its place at the next restart.
  std::string folder = PlaceholderFolder(run);
  if (!machine.FolderExists(folder)) CreateFolders(machine, folder, false, nullptr);
  std::string placeholder = FirstFreeName(machine, folder + "move");
  if (machine.CreateEmptyFile(placeholder) != 0) return target;
  uint32_t scheduled = machine.MoveAtRestart(placeholder, target);
  machine.EraseFile(placeholder);
  if (scheduled != 0) return target;
  run.Engine().restart = true;
  atRestart = true;
  return placeholder;
}

CopyResult CopyFileProcedure(NativeRun& run, const CopyJob& job) {
  NativeMachine& machine = run.Machine();
  CopyResult result;
  if (!run.Step(job.target, 0)) return Ended(result, CopyResult::Stopped);
  result.existedBefore = machine.FileExists(job.target);
  if (job.onlyIfAbsent && result.existedBefore) return Ended(result, CopyResult::Present);
  switch (result.existedBefore ? run.OverwritePolicy(job.source, job.target) : OverwriteAnswer::Replace) {
    case OverwriteAnswer::Cancel:
      return Ended(result, CopyResult::Stopped);
    case OverwriteAnswer::Keep:
      return Ended(result, CopyResult::Kept);
    case OverwriteAnswer::Replace:
      break;
  }
  result.placedAt = result.existedBefore ? FreeTarget(run, job.target, result.atRestart) : job.target;
  const std::string& placedAt = result.placedAt;
  std::string folder = ExtractFileDir(placedAt);
  if (!folder.empty() && !run.FolderKnown(folder)) {
    if (!machine.FolderExists(folder) && !run.CreateFolderNested(folder)) return Ended(result, CopyResult::Stopped);
    run.RememberFolder(folder);
  }
  if (job.recordTarget) result.record = run.Record("Create File", job.target);

  int64_t size = machine.FileSize(job.source);
  run.ResetRetries();
  for (;;) {
    bool tmpGone = true;
    uint32_t code = CopyThroughTemporary(run, job, placedAt, size < 0 ? 0 : size, tmpGone);
    if (code == 0) return result;
    if (run.StopRequested()) return Ended(result, CopyResult::Stopped);
    std::string text = job.failureText;
    // A file the setup should carry but does not is named, not just its target.
    if (job.noteMissingSource && !machine.FileExists(job.source)) text += "\r(missing from the setup: " + job.source + ")";
    ErrorAnswer answer = run.ErrorPolicy(machine.ErrorText(code) + "\r\r" + text);
    if (answer == ErrorAnswer::Retry) continue;
    if (answer == ErrorAnswer::Abort) return Ended(result, CopyResult::Stopped);
    // Ignored: the file is not there, so neither is its record; a temporary
    // file that could not be deleted keeps both.
    if (tmpGone) run.Drop(result.record);
    result.outcome = CopyResult::Ignored;
    result.record = 0;
    return result;
  }
}

}  // namespace qm::native
