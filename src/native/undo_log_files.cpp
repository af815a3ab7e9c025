/*
 * Reads a log set's four files back as parallel line lists, keeps their texts while their folder
 * is removed, and creates missing folder chains. ReadUndoLog splits each file with CompleteLines
 * and cuts all four lists to the shortest, so record i exists in every file. It then parses and
 * sums the weights. KeepLogs and RestoreLogs go as a pair: the kept flag tells RestoreLogs whether
 * anything is to be written back.
 */
#include "native/undo_log_files.h"

#include <algorithm>

#include "native/native_failure.h"
#include "native/native_log_set.h"
#include "script/text.h"

namespace qm::native {

std::vector<std::string> CompleteLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text followed by LF becomes a line, and a CR is stripped only right before that LF:
  // "a\r\nb" gives just "a", and "" gives no lines.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
  }
  return lines;
}

LoadedLog ReadUndoLog(NativeMachine& machine, const std::string& base, bool tolerateDamage) {
  std::array<std::vector<std::string>, 4> lines;
  for (size_t file = 0; file < 4; ++file) {
    std::string path = base + std::string(kNativeLogSuffixes[file]);
    std::optional<std::string> text = machine.ReadFile(path);
    if (!text) throw NativeFailure("The undo log \"" + path + "\" cannot be read");
    lines[file] = CompleteLines(*text);
  }
  // Line counts of 5, 5, 4 and 5 give 4 records; the fifth lines are left for the next commit to
  // cut away.
  size_t count = std::min({lines[0].size(), lines[1].size(), lines[2].size(), lines[3].size()});
  for (auto& list : lines) list.resize(count);
  LoadedLog log{std::move(lines[kElements]), std::move(lines[kData]), std::move(lines[kWeight]),
                std::move(lines[kBitness]), {}, 0};
  for (size_t i = 0; i < count; ++i) {
    std::optional<int32_t> weight = ParseInt32(log.weights[i]);
    log.weight.push_back(weight);
    if (!weight && !tolerateDamage)
      throw NativeFailure("Line " + std::to_string(i + 1) + " of \"" + base + std::string(kNativeLogSuffixes[kWeight]) +
                          "\" is not a weight: " + log.weights[i]);
    log.total += weight.value_or(0);
  }
  return log;
}

KeptLogs KeepLogs(NativeMachine& machine, const std::string& base) {
  KeptLogs kept{base, {}, true};
  for (size_t file = 0; file < 4; ++file) {
    std::optional<std::string> text = machine.ReadFile(base + std::string(kNativeLogSuffixes[file]));
    if (!text) return KeptLogs{base, {}, false};
    kept.texts[file] = std::move(*text);
  }
  return kept;
}

bool RestoreLogs(NativeMachine& machine, KeptLogs& kept) {
  if (!kept.kept) return true;
  std::string folder = ExtractFileDir(kept.base);
  if (!machine.FolderExists(folder) && CreateFolders(machine, folder, false, nullptr) != 0) return false;
  bool ok = true;
  for (size_t file = 0; file < 4; ++file) {
    std::string path = kept.base + std::string(kNativeLogSuffixes[file]);
    // Erasing first makes the append write the kept text into an empty file, so it replaces what
    // was there; after one failure the remaining files are still written.
    machine.EraseFile(path);
    uint32_t error = 0;
    std::unique_ptr<AppendFile> out = machine.OpenForAppend(path, error);
    ok = ok && out && out->Append(kept.texts[file]) == 0;
    if (out) out->Sync();
  }
  kept = KeptLogs{};
  return ok;
}

uint32_t CreateFolders(NativeMachine& machine, const std::string& folder, bool adminOnly,
                       std::vector<std::string>* created) {
  std::vector<std::string> missing;
  for (std::string f = WithoutTrailingBackslash(folder); !f.empty() && !machine.FolderExists(f);) {
    missing.push_back(f);
    size_t slash = f.find_last_of('\\');
    if (slash == std::string::npos) break;
    f = f.substr(0, slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    bool last = it + 1 == missing.rend();
    // Only the innermost folder is made admin-only. A failure is passed over when the folder
    // exists anyway, but such a folder is not reported as created.
    if (uint32_t error = machine.CreateFolder(*it, adminOnly && last)) {
      if (!machine.FolderExists(*it)) return error;
      continue;
    }
    if (created) created->push_back(*it);
  }
  return 0;
}

}  // namespace qm::native
