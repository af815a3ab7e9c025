/*
 * Builds the engine with its own undo replay as the undo processor, discards the backups of a run
 * that stands, loads a compiled script's catalog and total, and resolves the data folder.
 */
#include "native/native_engine.h"

#include "native/native_trace.h"
#include "native/undo_run.h"
#include "script/variables.h"

namespace qm::native {

TNativeEngine::TNativeEngine(TVariableManager& v, NativeMachine& m, NativeUser& u, NativeSurroundings& s)
    : vars(v), machine(m), user(u), surroundings(s), log(v, m), replay_(NewUndoReplay()) {
  undo = replay_.get();
}

std::unique_ptr<UndoProcessor> NewUndoReplay() { return std::make_unique<UndoReplay>(); }

void TNativeEngine::DiscardBackups() {
  for (const Backup& backup : backups) {
    // The bracket is taken for each backup before the existence check, so each path is tested and
    // erased in the bitness mode it was made in.
    std::shared_ptr<void> bracket = machine.FileSystemBracket(backup.bitness);
    if (!machine.FileExists(backup.path)) continue;
    machine.SetAttributes(backup.path, file_attr::kNormal);
    // A backup still in use goes at the next restart.
    if (machine.EraseFile(backup.path) != 0 && machine.FileExists(backup.path)) machine.MoveAtRestart(backup.path, "");
  }
  backups.clear();
}

void TNativeEngine::SetScript(const std::vector<std::string>& catalogLines, int64_t total) {
  catalog = FileCatalog(catalogLines);
  payloadTotal = total;
  runTotal = total;
}

// DATADIR is read on each call until SetDataFolder gives another folder.
std::string TNativeEngine::DataFolder() const { return dataFolder_ ? *dataFolder_ : vars.Get("DATADIR"); }

}  // namespace qm::native
