// One run of the native thread: the frame every operation runs in (traces,
// bitness, nested operations), progress steps, the error and overwrite
// policies, and the run modes (a single operation, the delayed queue, and the
// undo modes that plug in through UndoProcessor).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "native/native_engine.h"
#include "script/text.h"

namespace qm::native {

// The thread a run executes on, as the run sees it.
class NativeWorker {
 public:
  virtual ~NativeWorker() = default;
  // The GUI thread asked the run to stop (the user cancelled).
  virtual bool StopRequested() = 0;
  // Publishes progress (text, minimum, maximum, position).
  virtual void ReportProgress(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) = 0;
};

// An operation's items: the comma text of its data, read back. A missing item
// reads as empty.
class Items {
 public:
  explicit Items(std::vector<std::string> items) : items_(std::move(items)) {}
  const std::string& operator[](size_t i) const;
  bool Flag(size_t i) const;
  size_t Size() const { return items_.size(); }

 private:
  std::vector<std::string> items_;
};

// What the error policy decided for a failed change.
enum class ErrorAnswer { Retry, Ignore, Abort };
// What the overwrite policy decided for an existing target.
enum class OverwriteAnswer { Replace, Keep, Cancel };

// The outcome of a change made under the error policy.
enum class Attempt { Done, Ignored, Aborted };

class NativeRun {
 public:
  NativeRun(TNativeEngine& engine, NativeWorker& worker, std::string mode);

  // Runs the mode: "DELAYEDINSTALL", "UNINSTALL", "ROLLBACK", or the kind of the
  // single operation given. Sets the engine's run result and message.
  void Execute(const QueuedOperation& single = {});

  // --- For operation bodies ------------------------------------------------------
  TNativeEngine& Engine() { return engine_; }
  NativeMachine& Machine() { return engine_.machine; }
  TVariableManager& Vars() { return engine_.vars; }
  const std::string& Mode() const { return mode_; }
  const std::string& Bitness() const { return bitness_; }
  void SetBitness(std::string mode) { bitness_ = std::move(mode); }
  RegView View() const;
  bool Delayed() const { return delayed_; }
  bool ByteProgress() const { return byteProgress_; }
  void SetByteProgress(bool on) { byteProgress_ = on; }
  bool Silent();

  // Runs an operation of a kind with its data; false when it stopped. A nested
  // operation counts no progress of its own.
  bool Operation(const std::string& kind, const std::string& data, bool nested = false);
  // A nested "Create Folder" (a body needs a missing target folder).
  bool CreateFolderNested(const std::string& folder);
  // A nested "Write Registry" (flag "TRUE": no undo record of its own).
  bool WriteRegistryNested(bool noRecord, const std::string& rootIndex, const std::string& key,
                           const std::string& name, const std::string& data, const std::string& type);

  // Adds amount to NATIVE_PROGRESS (nothing while nested) and reports progress
  // with text; false when the run was asked to stop.
  bool Step(const std::string& text, int64_t amount);
  bool StopRequested() { return worker_.StopRequested(); }

  // Takes an undo record for a change about to be made / takes it back.
  RecordId Record(const std::string& change, const std::string& argument);
  void Drop(RecordId id);
  // Writes the records taken so far to the logs: called right before a change.
  void BeforeChange();
  // The same at the start of an undo run: answers the folder it had to create
  // for the logs, or "".
  std::string CommitPending();
  // The log base the run writes to (it cannot change while the run is on).
  const std::string& LogBase();

  // An undo run's changes that stay undone (skipped by the error policy, or
  // not possible at all).
  void NoteNotUndone() { ++notUndone_; }
  int NotUndone() const { return notUndone_; }

  // Makes a change under the error policy: change() answers a Win32 error code
  // (0 when done); a failure is put to the policy with the system's text, two
  // CR and failureText, and retried, ignored or aborted as it answers.
  Attempt Change(const std::function<uint32_t()>& change, const std::string& failureText);
  // Takes back the change's undo record when its failure was ignored (the change
  // was not made); answers the attempt.
  Attempt Settle(Attempt attempt, RecordId record);
  // The same for a change that fails with a text of its own (empty when done),
  // which takes the place of the system's text.
  Attempt ChangeWithText(const std::function<std::string()>& change, const std::string& failureText);
  // The error policy for one failure (the message is complete). Automatic
  // retries are counted from the last ResetRetries (one failing change).
  ErrorAnswer ErrorPolicy(const std::string& message);
  void ResetRetries() { automaticRetries_ = 0; }
  // The overwrite policy for source over an existing target.
  OverwriteAnswer OverwritePolicy(const std::string& source, const std::string& target);

  // Folders the run found or made: a file copied into one needs no look.
  bool FolderKnown(const std::string& folder) const;
  void RememberFolder(const std::string& folder);

  // The trace of the operation in progress closes with this kind.
  const std::string& Kind() const { return kind_; }

 private:
  void RunSingle(const QueuedOperation& op);
  void RunDelayed();
  void RunUndo(bool uninstall);
  void SetCancelled(std::string_view tag);
  void FindTarget();
  ErrorAnswer RollbackErrorPolicy(const std::string& message);

  TNativeEngine& engine_;
  NativeWorker& worker_;
  std::string mode_;
  std::string bitness_ = "Win32";
  std::string kind_;
  bool delayed_ = false;
  bool byteProgress_ = false;
  bool nested_ = false;
  int automaticRetries_ = 0;
  bool targetKnown_ = false;
  int notUndone_ = 0;
  LogTarget target_;
  std::unordered_set<std::string, NoCaseHash, NoCaseEqual> knownFolders_;
};

// The weight a queued operation adds to the grand total.
int64_t QueueWeight(NativeMachine& machine, const QueuedOperation& op);

}  // namespace qm::native
