// The undo kinds: how each element of an undo record is undone when the log set
// is replayed (undo_run.h). A body runs with the record's items, in the record's
// bitness mode, and answers false when the run must stop there (an uninstall
// that was cancelled, or whose error policy aborted).
//
// What is already gone counts as undone: a value, key, file, folder or service
// that no longer exists is no failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "native/executor.h"

namespace qm::native {

// One record being undone.
class UndoStep {
 public:
  UndoStep(NativeRun& run, bool uninstall, int64_t weight) : run(run), machine(run.Machine()), uninstall(uninstall), weight(weight) {}

  // The record's progress step with its weight (or amount): false when an
  // uninstall must stop. A rollback goes on whatever the user asks.
  bool Progress(const std::string& text);
  bool Progress(const std::string& text, int64_t amount);
  // A change under the error policy; change answers 0 or a Win32 error that
  // counts (a failure whose object is gone anyway answers 0).
  Attempt Change(const std::function<uint32_t()>& change, const std::string& object);
  // Whether the run may go on after the attempt (an abort stops an uninstall).
  bool GoesOn(Attempt attempt) const { return attempt != Attempt::Aborted; }
  // A step that cannot be taken at all (a damaged record): traced, and a
  // rollback counts it as not undone.
  void NotUndone(const std::string& why);
  // What a program started or waited for by the undo asks to stop it.
  std::function<bool()> StopTest();

  NativeRun& run;
  NativeMachine& machine;
  const bool uninstall;
  const int64_t weight;
};

using UndoBody = bool (*)(UndoStep& step, const Items& items);

struct UndoKind {
  std::string_view element;
  UndoBody body;
  // A record whose data reads as one item was written around an already
  // encoded text: it is read again until it splits or stops changing.
  bool reread;
};

// The kind of an element; null for an element no kind knows.
const UndoKind* FindUndoKind(std::string_view element);

// The items of a record's data line, read again as the kind asks.
std::vector<std::string> RecordItems(const std::string& data, bool reread);

// Removes a file the native engine put in place, as the copy procedure frees a
// target: a replacement still waiting for the next restart is withdrawn (the
// file there is not ours yet); else the file is deleted, or moved aside and
// deleted at the next restart, or deleted at the next restart (which then
// needs a restart). Answers 0 when the file is gone or will be, else the error.
uint32_t RemoveInstalledFile(NativeRun& run, const std::string& path);

bool UndoDeleteRegistry(UndoStep& step, const Items& items);
bool UndoRestoreRegistry(UndoStep& step, const Items& items);
bool UndoDeleteFile(UndoStep& step, const Items& items);
bool UndoRestoreFile(UndoStep& step, const Items& items);
bool UndoUnshareFile(UndoStep& step, const Items& items);
bool UndoUnshareSelfRegisteringFile(UndoStep& step, const Items& items);
bool UndoUnregisterFile(UndoStep& step, const Items& items);
bool UndoRemoveAssembly(UndoStep& step, const Items& items);
bool UndoDeleteService(UndoStep& step, const Items& items);
bool UndoDeleteOdbcDriver(UndoStep& step, const Items& items);
bool UndoRemoveOdbcDsn(UndoStep& step, const Items& items);
bool UndoDeleteEnvironment(UndoStep& step, const Items& items);
bool UndoRemoveIniEntry(UndoStep& step, const Items& items);
bool UndoRestoreIniEntry(UndoStep& step, const Items& items);
bool UndoDeleteFolder(UndoStep& step, const Items& items);

// Unregisters a self-registering file as its registration did it: regsvr32 of
// the file's bitness with "/u /s", or a program started with "/unregserver".
// Empty when done, else why the program could not be started.
std::string UnregisterFile(UndoStep& step, const std::string& path);

}  // namespace qm::native
