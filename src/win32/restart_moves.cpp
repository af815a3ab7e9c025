/*
 * Reads the pending rename list that the system keeps in the Session Manager key as a
 * multi-string, splits it into its strings, and pairs them into (from, to) moves in Win32 form.
 * CancelRestartMove rereads the value on each call, removes the first pair whose source matches,
 * and writes the remaining strings back as a multi-string, or deletes the value when no pair is
 * left. Nothing is cached between calls.
 */
#include "win32/restart_moves.h"

#include "script/text.h"
#include "win32/registry.h"

namespace qm::win32 {

namespace {

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";
constexpr std::string_view kNtPrefix = "\\??\\";

std::string Win32Form(std::string path) {
  if (!path.empty() && path[0] == '!') path.erase(0, 1);
  if (path.compare(0, kNtPrefix.size(), kNtPrefix) == 0) path.erase(0, kNtPrefix.size());
  return path;
}

// The value's strings, the empty ones (deletions) kept.
std::vector<std::string> Entries(const std::string& data) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < data.size()) {
    // A last piece without a closing NUL still counts as a string.
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    entries.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  // The list ends with an empty string of its own: it is no entry.
  while (entries.size() % 2 != 0 && !entries.empty() && entries.back().empty()) entries.pop_back();
  return entries;
}

std::optional<RegistryValue> ReadPending() {
  // The key is shared by both registry views.
  return ReadValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, RegistryView(true));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseRestartMoves(const std::vector<std::string>& entries) {
  std::vector<std::pair<std::string, std::string>> moves;
  // Steps two at a time; an odd string left at the end pairs with nothing and is dropped.
  for (size_t i = 0; i + 1 < entries.size(); i += 2) moves.emplace_back(Win32Form(entries[i]), Win32Form(entries[i + 1]));
  return moves;
}

std::vector<std::pair<std::string, std::string>> PendingRestartMoves() {
  std::optional<RegistryValue> value = ReadPending();
  // A missing value, or one of another type, reads as no pending operations.
  if (!value || value->type != REG_MULTI_SZ) return {};
  return ParseRestartMoves(Entries(value->data));
}

DWORD CancelRestartMove(const std::string& from) {
  std::optional<RegistryValue> value = ReadPending();
  if (!value || value->type != REG_MULTI_SZ) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> entries = Entries(value->data);
  for (size_t i = 0; i + 1 < entries.size(); i += 2) {
    // Sources are compared in Win32 form, so callers pass a plain path; only the first matching
    // pair is removed, since the loop returns right after it.
    if (!EqualsNoCase(Win32Form(entries[i]), from)) continue;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(i + 2));
    // Removing the last pair deletes the value instead of writing an empty list.
    if (entries.empty()) return static_cast<DWORD>(DeleteValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, RegistryView(true)));
    std::string data;
    // Each entry gets its own NUL and one more closes the list, so ["a", ""] is written as
    // "a\0\0\0", which Entries reads back as the same pair.
    for (const std::string& entry : entries) data += entry + std::string(1, '\0');
    data.push_back('\0');
    return static_cast<DWORD>(WriteValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, REG_MULTI_SZ, data,
                                         RegistryView(true)));
  }
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace qm::win32
