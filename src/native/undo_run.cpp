#include "native/undo_run.h"

#include "native/executor.h"
#include "native/native_failure.h"
#include "native/native_log_set.h"
#include "native/native_trace.h"
#include "native/undo/undo_kinds.h"
#include "native/undo_log_files.h"
#include "script/comma_text.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

constexpr std::string_view kProgressTag = "Native Progress";
constexpr const char* kIncomplete = "The rollback was incomplete: ";

bool KnownBitness(const std::string& mode) { return mode == "Win32" || mode == "x64" || mode == "ia64"; }

// The run state an undo run borrows and gives back on every way out.
class SavedRunState {
 public:
  explicit SavedRunState(NativeRun& run)
      : run_(run), bitness_(run.Bitness()), total_(run.Engine().runTotal), progress_(run.Vars().Get("NATIVE_PROGRESS")) {}
  ~SavedRunState() {
    run_.SetBitness(bitness_);
    run_.Engine().runTotal = total_;
    run_.Vars().DefineVariable("NATIVE_PROGRESS", progress_, kProgressTag);
  }
  SavedRunState(const SavedRunState&) = delete;
  SavedRunState& operator=(const SavedRunState&) = delete;

 private:
  NativeRun& run_;
  std::string bitness_;
  int64_t total_;
  std::string progress_;
};

// Removes a log set that the undo run's own flush created (its folder too, when
// nothing else is in it).
void RemoveFlushedLogs(NativeMachine& machine, const std::string& base, const std::string& folder) {
  for (std::string_view suffix : kNativeLogSuffixes) machine.EraseFile(base + std::string(suffix));
  if (machine.FolderIsEmpty(folder)) machine.RemoveFolder(folder);
}

}  // namespace

int UndoReplay::Run(NativeRun& run, bool uninstall) {
  TNativeEngine& engine = run.Engine();
  NativeMachine& machine = run.Machine();
  // A rollback also sees the records of the operations that just ran.
  std::string flushed = run.CommitPending();
  std::string base = run.LogBase();
  engine.log.Close();

  size_t first = 0;
  if (!uninstall) {
    std::optional<size_t> start = engine.log.RunStart(base);
    if (!start) {
      TraceSubItem("nothing of this run to roll back in " + base);
      return 1;
    }
    first = *start;
  }
  LoadedLog log;
  try {
    log = ReadUndoLog(machine, base, !uninstall);
  } catch (const NativeFailure& e) {
    if (uninstall) throw;
    run.NoteNotUndone();
    TraceError(e.what());
  }
  first = std::min(first, log.Count());

  SavedRunState saved(run);
  int64_t total = 0;
  for (size_t i = first; i < log.Count(); ++i) total += log.weight[i].value_or(0);
  engine.runTotal = total;
  run.Vars().DefineVariable("NATIVE_PROGRESS", "0", kProgressTag);

  bool stopped = false;
  for (size_t i = log.Count(); i-- > first;) {
    const std::string& element = log.elements[i];
    TraceOperation(element, true);
    const UndoKind* kind = FindUndoKind(element);
    std::vector<std::string> items = RecordItems(log.data[i], kind && kind->reread);
    TraceItem(ToCommaText(items));
    std::string bitness = log.bitness[i];
    if (!KnownBitness(bitness)) {
      TraceSubItem("no bitness mode \"" + bitness + "\": Win32");
      bitness = "Win32";
    }
    run.SetBitness(bitness);
    bool goOn = true;
    if (!kind) {
      // An element of a later engine, or a damaged line.
      if (!uninstall) run.NoteNotUndone();
      TraceSubItem("no undo for the element \"" + element + "\"");
    } else if (!log.weight[i]) {
      run.NoteNotUndone();
      TraceError("The weight of record " + std::to_string(i + 1) + " is damaged: " + log.weights[i]);
    } else {
      std::shared_ptr<void> bracket = machine.FileSystemBracket(bitness);
      UndoStep step(run, uninstall, *log.weight[i]);
      try {
        goOn = kind->body(step, Items(items));
      } catch (const NativeFailure& e) {
        if (uninstall) {
          TraceOperation(element, false);
          throw;
        }
        step.NotUndone(e.what());
      }
    }
    TraceOperation(element, false);
    if (!goOn) {
      stopped = true;
      break;
    }
  }
  // Backups this process made are restored or cleared away by now, or stay
  // with their records when that failed.
  engine.backups.clear();

  if (uninstall) {
    if (!flushed.empty()) RemoveFlushedLogs(machine, base, flushed);
    return stopped ? 0 : 1;
  }
  if (run.NotUndone() != 0) {
    engine.message = kIncomplete + std::to_string(run.NotUndone()) + " of " + std::to_string(log.Count() - first) +
                     " changes could not be undone";
    TraceError(engine.message);
    return -1;
  }
  // Everything this run did is undone: its records must not stay to be undone
  // again (or be taken for an installation).
  engine.log.ForgetRun(base);
  return 1;
}

}  // namespace qm::native
