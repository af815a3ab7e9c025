/*
 * Runs native setup operations in one mode: a single queued operation, the whole delayed queue, or
 * an undo (removal or rollback). Operation finds the kind's body and runs it on the comma-split
 * data, saving and restoring the current kind and nesting so that bodies can call nested
 * operations. Changes go through ChangeWithText, which commits pending log records before each
 * attempt and asks the error policy after a failure. Progress is kept in the NATIVE_PROGRESS
 * variable and reported through Step. Execute turns an escaping exception into result -1 with a
 * message, then discards pending records and closes the log.
 */
#include "native/executor.h"

#include "native/kinds/kinds.h"
#include "native/native_failure.h"
#include "native/native_trace.h"
#include "native/registry_roots.h"
#include "script/comma_text.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

constexpr std::string_view kProgressTag = "Native Progress";
constexpr const char* kGeneralFailure = "General setup failure";
constexpr const char* kRollbackFailure = "The rollback was incomplete: ";

// A missing or non-numeric value counts as 0.
int64_t ReadProgress(TVariableManager& vars) { return ParseInt64(vars.Get("NATIVE_PROGRESS")).value_or(0); }

}  // namespace

const std::string& Items::operator[](size_t i) const {
  static const std::string empty;
  // An index past the end yields an empty string, so bodies can read optional trailing fields
  // without checking the count.
  return i < items_.size() ? items_[i] : empty;
}

bool Items::Flag(size_t i) const { return IsTrue((*this)[i]); }

NativeRun::NativeRun(TNativeEngine& engine, NativeWorker& worker, std::string mode)
    : engine_(engine), worker_(worker), mode_(std::move(mode)) {}

RegView NativeRun::View() const { return ViewOf(bitness_); }

bool NativeRun::Silent() { return engine_.surroundings.Silent(); }

void NativeRun::Execute(const QueuedOperation& single) {
  engine_.message.clear();
  engine_.stopCause = StopCause::None;
  try {
    // Any other mode runs the single operation passed in.
    if (mode_ == "UNINSTALL" || mode_ == "ROLLBACK")
      RunUndo(mode_ == "UNINSTALL");
    else if (mode_ == "DELAYEDINSTALL")
      RunDelayed();
    else
      RunSingle(single);
  } catch (const std::exception& e) {
    TraceError(e.what());
    engine_.runResult = -1;
    // A rollback's message carries the exception text; the other modes get the general text.
    engine_.message = mode_ == "ROLLBACK" ? std::string(kRollbackFailure) + e.what() : kGeneralFailure;
    engine_.stopCause = StopCause::Failure;
  }
  // A rollback that could not undo everything says so (-1 and its message),
  // whatever ended it.
  if (mode_ == "ROLLBACK" && engine_.runResult != -1 && notUndone_ != 0) engine_.runResult = -1;
  // Records still pending are discarded, not committed, before the log closes.
  engine_.log.DiscardPending();
  try {
    engine_.log.Close();
  } catch (...) {
    // What was written stays; closing cannot make it worse.
  }
}

void NativeRun::RunSingle(const QueuedOperation& op) {
  TraceRun("INSTALL", true);
  // An empty bitness means "Win32"; View derives the registry view from this.
  bitness_ = op.bitness.empty() ? "Win32" : op.bitness;
  try {
    // 1 when the body reports done, 0 when not; an exception leaves the result to Execute's catch,
    // which sets -1.
    engine_.runResult = Operation(op.kind, op.data) ? 1 : 0;
  } catch (...) {
    // The end trace is written before rethrowing, so each start trace has its end.
    TraceRun("INSTALL", false);
    throw;
  }
  TraceRun("INSTALL", false);
}

void NativeRun::RunDelayed() {
  delayed_ = true;
  TraceRun("DELAYEDINSTALL", true);
  int64_t savedTotal = engine_.runTotal;
  // During the run, progress totals span the whole queue; the saved total comes back on both
  // exits.
  engine_.runTotal = engine_.grandTotal;
  Vars().DefineVariable("NATIVE_PROGRESS", "0", kProgressTag);
  int result = 1;
  try {
    for (const QueuedOperation& op : engine_.queue) {
      bitness_ = op.bitness.empty() ? "Win32" : op.bitness;
      // The first operation that reports not done stops the queue with result 0, and no end trace
      // is written.
      if (!Operation(op.kind, op.data)) {
        result = 0;
        break;
      }
    }
  } catch (...) {
    TraceRun("DELAYEDINSTALL", false);
    engine_.runTotal = savedTotal;
    throw;
  }
  if (result == 1) TraceRun("DELAYEDINSTALL", false);
  engine_.runTotal = savedTotal;
  engine_.runResult = result;
}

void NativeRun::RunUndo(bool uninstall) {
  TraceRun(mode_, true);
  int result = 1;
  try {
    if (engine_.undo)
      result = engine_.undo->Run(*this, uninstall);
    else if (uninstall)
      throw NativeFailure("Removing a natively installed product is not available in this build");
  } catch (...) {
    TraceRun(mode_, false);
    throw;
  }
  TraceRun(mode_, false);
  // A rollback does not stop: it is complete (1) or it is not (-1).
  if (!uninstall) result = result == -1 ? -1 : 1;
  engine_.runResult = result;
}

bool NativeRun::Operation(const std::string& kind, const std::string& data, bool nested) {
  TraceOperation(kind, true);
  Items items(FromCommaText(data));
  // The outer kind and nesting are saved, so a nested call from a body leaves its caller's state
  // as it was, on return and on throw.
  std::string outerKind = std::exchange(kind_, kind);
  bool outerNested = std::exchange(nested_, nested);
  bool done = true;
  try {
    // An unknown kind runs nothing and counts as done.
    if (const KindInfo* info = FindKind(kind)) {
      std::shared_ptr<void> bracket;
      // For file kinds, the bracket stays alive until the body returns, then is released with it.
      if (info->files) bracket = Machine().FileSystemBracket(bitness_);
      done = info->body(*this, items);
    }
  } catch (...) {
    kind_ = std::move(outerKind);
    nested_ = outerNested;
    throw;
  }
  kind_ = std::move(outerKind);
  nested_ = outerNested;
  if (done) TraceOperation(kind, false);
  return done;
}

bool NativeRun::CreateFolderNested(const std::string& folder) {
  // nested = true keeps Step from adding the nested operation's amount to the progress.
  return Operation("Create Folder", ToCommaText({folder}), true);
}

bool NativeRun::WriteRegistryNested(bool noRecord, const std::string& rootIndex, const std::string& key,
                                    const std::string& name, const std::string& data, const std::string& type) {
  return Operation("Write Registry", ToCommaText({noRecord ? "TRUE" : "FALSE", rootIndex, key, name, data, type}),
                   true);
}

bool NativeRun::Step(const std::string& text, int64_t amount) {
  int64_t done = ReadProgress(Vars());
  // From 1000 done, an amount of 512 gives 1512; nested steps and zero amounts only report.
  if (!nested_ && amount != 0) {
    done += amount;
    Vars().DefineVariable("NATIVE_PROGRESS", std::to_string(done), kProgressTag);
  }
  // A rollback counts down: with a total of 10000 and 1512 done, the position is 8488.
  int64_t position = mode_ == "ROLLBACK" ? engine_.runTotal - done : done;
  worker_.ReportProgress(text, 1, engine_.runTotal, position);
  // False once a stop is requested; the body is expected to end then.
  return !worker_.StopRequested();
}

RecordId NativeRun::Record(const std::string& change, const std::string& argument) {
  return engine_.log.Record(change, argument, bitness_);
}

void NativeRun::Drop(RecordId id) { engine_.log.Drop(id); }

void NativeRun::FindTarget() {
  // The log base cannot change while a run is on: find it once.
  if (targetKnown_) return;
  // ALLUSERS is read together with the base, so both stay fixed for the run.
  target_ = LogTarget{engine_.surroundings.LogBase(), IsTrue(Vars().Get("ALLUSERS"))};
  targetKnown_ = true;
}

void NativeRun::BeforeChange() {
  // Pending records are committed before each change attempt, so that a record is on disk before
  // the change it describes.
  if (engine_.log.Pending().empty()) return;
  FindTarget();
  engine_.log.Commit(target_);
}

std::string NativeRun::CommitPending() {
  FindTarget();
  return engine_.log.Commit(target_);
}

const std::string& NativeRun::LogBase() {
  FindTarget();
  return target_.base;
}

Attempt NativeRun::Change(const std::function<uint32_t()>& change, const std::string& failureText) {
  return ChangeWithText(
      [&]() -> std::string {
        uint32_t code = change();
        if (code == 0) return {};
        std::string text = Machine().ErrorText(code);
        // Code 0 is success; otherwise the system text for the code, or for example "Error 5" when
        // there is none.
        return text.empty() ? "Error " + std::to_string(code) : text;
      },
      failureText);
}

Attempt NativeRun::ChangeWithText(const std::function<std::string()>& change, const std::string& failureText) {
  // Reset once per change, so retries counted for an earlier change do not carry over.
  ResetRetries();
  for (;;) {
    BeforeChange();
    std::string failure = change();
    if (failure.empty()) return Attempt::Done;
    // The failure and failureText are joined by two CRs; Retry loops back, which commits any new
    // pending records again.
    switch (ErrorPolicy(failure + "\r\r" + failureText)) {
      case ErrorAnswer::Retry:
        continue;
      case ErrorAnswer::Ignore:
        return Attempt::Ignored;
      case ErrorAnswer::Abort:
        return Attempt::Aborted;
    }
  }
}

bool NativeRun::FolderKnown(const std::string& folder) const {
  // A trailing backslash is ignored, so "C:\a\" and "C:\a" are the same folder.
  return knownFolders_.count(WithoutTrailingBackslash(folder)) > 0;
}

void NativeRun::RememberFolder(const std::string& folder) { knownFolders_.insert(WithoutTrailingBackslash(folder)); }

Attempt NativeRun::Settle(Attempt attempt, RecordId record) {
  // A change that failed was not made, whatever the policy did next: its record
  // must not undo what was there before.
  if (attempt != Attempt::Done) Drop(record);
  return attempt;
}

void NativeRun::SetCancelled(std::string_view tag) { Vars().SetVariable("KUVO_IsCancelled", "TRUE", tag); }

// Progress weight of a queued operation: a fixed amount for the listed kinds, the total byte size
// of the found files for "Copy/Move Local Files", and 0 for every other kind.
int64_t QueueWeight(NativeMachine& machine, const QueuedOperation& op) {
  static const struct {
    std::string_view kind;
    int64_t weight;
  } kWeights[] = {
      {"Write Registry", 512},      {"Control Service", 2097152}, {"Create Shortcut", 10240},
      {"Create File Type", 5120},   {"Create Folder", 1024},      {"Delete Files", 102400},
      {"Set Environment", 1024},    {"Edit INI File", 10240},     {"Create ODBC DSN", 5120},
  };
  for (const auto& w : kWeights)
    if (w.kind == op.kind) return w.weight;
  if (op.kind != "Copy/Move Local Files") return 0;
  Items items(FromCommaText(op.data));
  // The search runs inside the operation's file-system bracket for its bitness, with empty meaning
  // "Win32", as in the run itself.
  std::shared_ptr<void> bracket = machine.FileSystemBracket(op.bitness.empty() ? "Win32" : op.bitness);
  int64_t total = 0;
  for (const FoundFile& file : machine.FindFiles(items[0], items[1], items.Flag(4))) total += file.size;
  return total;
}

}  // namespace qm::native
