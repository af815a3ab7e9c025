// The undo records the native engine takes before each change, and their way
// onto disk.
//
// A record is taken in memory first (the pending records) and written to the
// four log files (native_log_set.h) before its change begins: the engine commits
// the pending records right before it changes anything, so a process that dies
// at any instant leaves a record for every change it made. Several records taken
// before their changes start (a folder and the file copied into it) reach the
// disk in one write per file.
//
// Lines are appended data first and elements last, so the elements file never
// holds a record the others lack; a reader takes the records all four files hold
// (undo_log_files.h), and the next commit cuts the files back to those before
// appending.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/native_machine.h"

namespace qm {
class TVariableManager;
}

namespace qm::native {

struct UndoRecord {
  std::string element;  // the undo action, e.g. "Delete File"
  std::string data;     // its items as comma text
  int64_t weight = 0;
  std::string bitness;  // "Win32", "x64" or "ia64"
};

// Names a record taken by Record; 0 names none (nothing was recorded).
using RecordId = uint64_t;

// Where records go: the log base, and whether its folder must be one only
// administrators may change (the logs of an all-users install are instructions
// an elevated uninstall obeys).
struct LogTarget {
  std::string base;
  bool adminOnly = false;
};

class UndoLog {
 public:
  UndoLog(TVariableManager& vars, NativeMachine& machine);
  ~UndoLog();
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;

  // Takes the record of a change about to be made (see the table in undo_log.cpp)
  // in the given bitness mode. Nothing is recorded when NATIVE_LOGGING is "FALSE",
  // nor for a "Create Folder" whose folder exists already: the answer is then 0.
  RecordId Record(const std::string& change, const std::string& argument, const std::string& bitness);
  // Takes back a record whose change was not made. Only the named record goes;
  // one that already has later records on disk stays (undoing a change that was
  // never made counts as done).
  void Drop(RecordId id);

  // Writes the pending records to the log files at the target (creating its
  // folder when needed) and empties the pending list. Throws NativeFailure when
  // the files cannot be written. Answers the folder it had to create, or "".
  std::string Commit(const LogTarget& target);
  // Forces what was written onto the disk and closes the files (end of a run, or
  // before the log base changes).
  void Close();

  // Forgets the pending records: at the end of a run, their changes were never
  // begun.
  void DiscardPending();

  const std::vector<UndoRecord>& Pending() const { return pending_; }

  // Where this process's records begin in the log set at base: the number of
  // records it found there when it first wrote to it. Nothing when it never
  // wrote there.
  std::optional<size_t> RunStart(const std::string& base) const;
  // Takes this process's records out of the log set at base again (a rollback
  // undid them all): the files are cut back to what they held before, and when
  // this process created them, they go, with the folders it created for them
  // when nothing else is left in those.
  void ForgetRun(const std::string& base);

 private:
  struct RunOrigin {
    size_t records = 0;
    bool createdFiles = false;
    std::vector<std::string> createdFolders;  // outermost first
  };
  struct Written {
    RecordId id;
    std::array<int64_t, 4> offsets;  // each file's length before the record
  };
  void Open(const LogTarget& target);
  void SetAsideUntrusted(const std::string& base);
  size_t Repair();

  TVariableManager& vars_;
  NativeMachine& machine_;
  std::vector<UndoRecord> pending_;
  std::vector<RecordId> pendingIds_;
  RecordId next_ = 1;
  std::string openBase_;
  std::string createdFolder_;
  std::array<std::unique_ptr<AppendFile>, 4> files_;
  std::vector<Written> written_;  // records this session wrote, oldest first
  std::map<std::string, RunOrigin> origins_;  // by upper-cased base
};

}  // namespace qm::native
