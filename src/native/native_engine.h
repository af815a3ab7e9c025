// The native engine's state for a whole setup run: the delayed queue and its
// total, the undo log, the file catalog, the run result and the restart flag,
// and the services the engine takes from around it (the machine, the user, the
// locations of logs and caches).
//
// The GUI thread owns it while the engine is idle; a native thread has it to
// itself while it runs (the GUI thread waits meanwhile), so no lock is needed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/file_catalog.h"
#include "native/native_machine.h"
#include "native/undo_log.h"

namespace qm {
class TVariableManager;
}

namespace qm::native {

// The five answers of the engine's prompts.
enum class Choice { Yes, No, Cancel, NoToAll, YesToAll };

// What the engine asks the person at the machine. Callable from the native
// thread; the answers come from the GUI thread. Never called in a silent run.
class NativeUser {
 public:
  virtual ~NativeUser() = default;
  // A modal box over the current dialog: caption "Error", error icon.
  virtual Choice AskError(const std::string& text) = 0;
  // A modal box over the current dialog: caption "Overwrite", question icon.
  virtual Choice AskOverwrite(const std::string& text) = 0;
  // A folder browser with the text; nothing when the user cancels.
  virtual std::optional<std::string> BrowseForFolder(const std::string& text) = 0;
  // The message box "Setup cancelled" over the current dialog.
  virtual void ShowCancelled() = 0;
};

// What the engine takes from the run around it.
class NativeSurroundings {
 public:
  virtual ~NativeSurroundings() = default;
  // The log base in force (native_log_set.h).
  virtual std::string LogBase() = 0;
  // The installer cache base for the all-users flag, with a trailing backslash.
  virtual std::string CacheBase(bool allUsers) = 0;
  virtual bool Silent() = 0;
};

// Uninstall and rollback replay the logs through this; the engine comes with
// its replay of the undo kinds (undo_run.h). Without one a rollback has nothing
// to run and an uninstall fails.
class UndoProcessor {
 public:
  virtual ~UndoProcessor() = default;
  // Runs the undo of the log set: 1 all done, 0 stopped, -1 a rollback left
  // changes undone. May throw.
  virtual int Run(class NativeRun& run, bool uninstall) = 0;
};
std::unique_ptr<UndoProcessor> NewUndoReplay();

// A file the engine moved aside to make room for a new one, kept until the run
// ends so that a rollback can put it back.
struct Backup {
  std::string path;
  std::string bitness;  // the mode it was made in (file-system redirection)
};

struct QueuedOperation {
  std::string kind;
  size_t commandIndex = 0;
  std::string data;
  std::string bitness;
};

// Why the engine's last run ended early.
enum class StopCause { None, Failure, UserCancel };

class TNativeEngine {
 public:
  TNativeEngine(TVariableManager& vars, NativeMachine& machine, NativeUser& user, NativeSurroundings& surroundings);

  // The compiled script's catalog and installation total.
  void SetScript(const std::vector<std::string>& catalogLines, int64_t payloadTotal);

  TVariableManager& vars;
  NativeMachine& machine;
  NativeUser& user;
  NativeSurroundings& surroundings;
  UndoLog log;
  FileCatalog catalog;
  UndoProcessor* undo = nullptr;
  // The backups this process made; a rollback puts them back, the end of a run
  // that stands deletes them (DiscardBackups).
  std::vector<Backup> backups;
  void DiscardBackups();

  // The delayed queue (kept after Apply Changes ran it) and its weight.
  std::vector<QueuedOperation> queue;
  int64_t grandTotal = 0;
  // The maximum the progress display shows during a run.
  int64_t runTotal = 0;
  int64_t payloadTotal = 0;

  // Set when a file could only be put in place at the next restart.
  bool restart = false;
  // The last run's result (1 done, 0 stopped, -1 failed) and its message.
  int runResult = 1;
  std::string message;
  StopCause stopCause = StopCause::None;
  // A native thread was given up while it still ran: the machine may still be
  // changing under it, so no other run may start.
  bool lost = false;

  // Where catalog paths are resolved: the data folder of the run, or the
  // folder the user located the setup sources in.
  std::string DataFolder() const;
  void SetDataFolder(std::string folder) { dataFolder_ = std::move(folder); }

  // Automatic retries (NATIVE_ERROR "RETRY") of one failing change, and the
  // pause between them.
  int maxAutomaticRetries = 5;
  unsigned retryPauseMs = 1000;

  // The taskbar and Start pinning that the names "PIN" and "UNPIN" are handed
  // to (the mode as named); empty where the build has no shell to pin in.
  std::function<void(const std::string& mode)> shellUpdate;


 private:
  std::optional<std::string> dataFolder_;
  std::unique_ptr<UndoProcessor> replay_;
};

}  // namespace qm::native
