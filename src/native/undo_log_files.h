// Reading a log set back, and keeping it across the removal of its folder.
//
// A process that dies while appending can leave the files with different line
// counts, or a last line without its line end. Record i exists only when all
// four files hold a complete line i: a reader takes that many records and
// ignores the rest, which the next commit cuts away (undo_log.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/native_machine.h"

namespace qm::native {

// The four files of a log set, in the order of kNativeLogSuffixes.
enum LogFile { kElements = 0, kData = 1, kWeight = 2, kBitness = 3 };

// The complete lines of a log file's text: every line ended by CR LF (or LF); a
// last line without its end is torn and left out.
std::vector<std::string> CompleteLines(const std::string& text);

struct LoadedLog {
  std::vector<std::string> elements, data, weights, bitness;
  std::vector<std::optional<int32_t>> weight;  // each weight line read, nothing when damaged
  int64_t total = 0;  // the sum of the weights
  size_t Count() const { return elements.size(); }
};

// Loads the log set at base. Throws NativeFailure when a file is missing, or when
// a weight line is not a decimal number unless damaged lines are tolerated (their
// weight then reads as nothing).
LoadedLog ReadUndoLog(NativeMachine& machine, const std::string& base, bool tolerateDamage = false);

// The four files' texts, kept while the folder that holds them is removed and
// written back afterwards (replacing what is there).
struct KeptLogs {
  std::string base;
  std::array<std::string, 4> texts;
  bool kept = false;
};
KeptLogs KeepLogs(NativeMachine& machine, const std::string& base);
// Creates the folder when needed; false when a file cannot be written.
bool RestoreLogs(NativeMachine& machine, KeptLogs& kept);

// Creates a folder with its missing parents; the ones it made are appended to
// created, outermost first. The last one is made admin-only when asked. Answers
// the error of the first folder it could not make, or 0.
uint32_t CreateFolders(NativeMachine& machine, const std::string& folder, bool adminOnly,
                       std::vector<std::string>* created);

}  // namespace qm::native
