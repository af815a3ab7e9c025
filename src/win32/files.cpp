/*
 * Wraps the ANSI Win32 file calls: existence tests on attributes, whole or partial reads into a
 * string, writes that create a new file or replace one through a temporary, recursive folder
 * creation and deletion, and sizes. Reads and writes report failure through their return value,
 * never by exception. Handles are held by UniqueHandle or FindHandle, so every early return closes
 * them.
 */
#include "win32/files.h"

#include <windows.h>

#include "script/text.h"
#include "win32/handles.h"

namespace qm::win32 {

namespace {

// A missing or unreachable path gives INVALID_FILE_ATTRIBUTES, which all three tests treat as
// absent.
DWORD Attributes(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

}  // namespace

bool FileExists(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

// SIZE_MAX lifts the caller's limit, but files over the 0x7FFFFFFF cap below still fail.
std::optional<std::string> ReadWholeFile(const std::string& path) { return ReadFilePart(path, 0, SIZE_MAX); }

std::optional<std::string> ReadFilePart(const std::string& path, unsigned long long offset, size_t maxBytes) {
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return std::nullopt;
  unsigned long long total = static_cast<unsigned long long>(size.QuadPart);
  // An offset past the end gives an empty string, not a failure. Example: a 100-byte file, offset
  // 40 and maxBytes 30 leave 60 bytes, then 30.
  unsigned long long left = offset < total ? total - offset : 0;
  if (left > maxBytes) left = maxBytes;
  if (left > 0x7FFFFFFF) return std::nullopt;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  // The seek is skipped when nothing is to be read.
  if (left > 0 && !::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string data(static_cast<size_t>(left), '\0');
  size_t done = 0;
  while (done < data.size()) {
    DWORD chunk = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
    // A zero-byte read before the expected size, as when the file shrank, fails the whole read and
    // also ends the loop.
    if (!::ReadFile(file.get(), data.data() + done, want, &chunk, nullptr) || chunk == 0) return std::nullopt;
    done += chunk;
  }
  return data;
}

// Writes in chunks of at most 1 MiB; a zero count ends the loop with false.
bool WriteAll(void* file, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    DWORD chunk = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
    if (!::WriteFile(file, data.data() + done, want, &chunk, nullptr) || chunk == 0) return false;
    done += chunk;
  }
  return true;
}

bool CreateNewFile(const std::string& path, const std::string& data) {
  // CREATE_NEW fails when the path exists, so an existing file is never overwritten.
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = WriteAll(file.get(), data);
  // The handle is closed before a partly written file is deleted.
  file.reset();
  if (!ok) ::DeleteFileA(path.c_str());
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  // The data goes to a name the system makes unique in the target's folder: a file
  // of the user's that happens to be called like a fixed temporary name is never
  // touched.
  std::string folder = ExtractFileDir(path);
  char temporary[MAX_PATH];
  // With 0 as its unique number, GetTempFileNameA creates the empty file itself, which is why it
  // is reopened with TRUNCATE_EXISTING. An empty folder means the current folder.
  if (!::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "qmw", 0, temporary)) return false;
  bool written = false;
  {
    UniqueHandle file(::CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    written = file && WriteAll(file.get(), data);
  }
  // On any failure the temporary file is removed and the target is left as it was;
  // MOVEFILE_WRITE_THROUGH returns only after the move is flushed.
  if (!written ||
      !::MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileA(temporary);
    return false;
  }
  return true;
}

bool ForceDirectories(const std::string& path, std::vector<std::string>* created) {
  std::string folder = WithoutTrailingBackslash(path);
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  std::string parent = WithoutTrailingBackslash(ExtractFileDir(folder));
  // Stop at a drive root ("C:") or a UNC share, which cannot be created.
  if (!parent.empty() && parent != folder && parent.back() != ':' && !FolderExists(parent))
    if (!ForceDirectories(parent, created)) return false;
  if (::CreateDirectoryA(folder.c_str(), nullptr)) {
    if (created) created->push_back(folder);
    return true;
  }
  // A failed create still succeeds when the folder now exists, for instance when it was made
  // meanwhile.
  return FolderExists(folder);
}

// Best effort: errors on single entries are ignored. The read-only attribute is cleared first,
// because deletion fails on read-only entries.
static void DeleteContents(const std::string& folder) {
  std::string base = WithTrailingBackslash(folder);
  WIN32_FIND_DATAA entry;
  FindHandle find(::FindFirstFileA((base + "*").c_str(), &entry));
  if (!find) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = base + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesA(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or folder link is removed itself; its target stays untouched.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteContents(path);
      ::RemoveDirectoryA(path.c_str());
    } else {
      ::DeleteFileA(path.c_str());
    }
  } while (::FindNextFileA(find.get(), &entry));
}

// Extra passes retry entries that the previous pass could not remove. A missing folder does
// nothing, and a root that is itself a link only loses the link.
void DeleteTree(const std::string& folder, int passes) {
  std::string root = WithoutTrailingBackslash(folder);
  DWORD a = Attributes(root);
  if (a == INVALID_FILE_ATTRIBUTES) return;
  if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))
    for (int pass = 0; pass < passes; ++pass) DeleteContents(root);
  ::RemoveDirectoryA(root.c_str());
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high and low halves are joined into one size; -1 means no attributes could be read.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace qm::win32
