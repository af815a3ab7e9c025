// The file-copy procedure the copying kinds share: ask the overwrite policy,
// free the target (delete it, move it aside when it is in use, or put the new
// file in place at the next restart when even that fails), create the target
// folder, take the undo record, and copy.
//
// A copy goes to a temporary name in the target's folder and is renamed over
// the target only once it is complete, so a copy that fails half-way (a full
// disk, a cancel) never leaves a partial file under the target's name. The
// temporary name has its own undo record, taken with the target's before the
// copy starts.
#pragma once

#include <string>

#include "native/executor.h"

namespace qm::native {

struct CopyJob {
  std::string source;
  std::string target;
  bool move = false;          // move the source instead of copying it
  bool fallback = true;       // a failed copy is tried again with the plain copy
  bool recordTarget = true;   // take a "Create File" record for the target
  bool onlyIfAbsent = false;  // an existing target is left alone without asking
  std::string failureText;    // follows the system message when the copy fails
  bool noteMissingSource = false;  // a missing source is named after it (files the setup carries)
};

struct CopyResult {
  enum Outcome {
    Copied,   // the file is in place (or will be at the next restart)
    Present,  // the target exists and only-if-absent leaves it
    Kept,     // the target stays (overwrite policy)
    Ignored,  // the copy failed and the error policy ignored it
    Stopped,  // a cancel, or the error policy aborted
  } outcome = Copied;
  bool existedBefore = false;  // the target existed when the procedure began
  bool atRestart = false;      // the file goes in place at the next restart
  std::string placedAt;        // where the new file is now (the target or its placeholder)
  RecordId record = 0;         // the target's "Create File" record
};

CopyResult CopyFileProcedure(NativeRun& run, const CopyJob& job);

// Moves an existing file out of the way of a new one, after the record that
// puts it back in a rollback: a file nobody holds goes to a backup name beside
// it (deleted when the run ends and stands), one in use (a loaded library) to
// path + "." + n, deleted at the next restart. False when it cannot be moved.
bool MoveAside(NativeRun& run, const std::string& path);

// Frees an existing target for a new file: answers the path the new file must
// be copied to (the target, or a placeholder moved onto it at the next restart,
// which sets atRestart and the engine's restart flag).
std::string FreeTarget(NativeRun& run, const std::string& target, bool& atRestart);

// The placeholder folder: the installer cache folder named after the revision
// code, for the current ALLUSERS choice.
std::string PlaceholderFolder(NativeRun& run);

// The first name path + "." + n (n from 0) that names no file.
std::string FirstFreeName(NativeMachine& machine, const std::string& path, const std::string& separator = ".");

}  // namespace qm::native
