/*
 * Carries out the closing step's machine work over Win32 for Win32CacheClosing. Registry writes
 * and deletions go to HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER through the win32 registry helpers,
 * in the process's own view. File and folder work goes through the ANSI calls, and several of
 * these strip a trailing backslash first, so callers may pass a folder in either form there.
 * EntriesBelow walks a folder recursively with FindFirstFileA and lists every entry, each folder
 * after its contents.
 */
#include "bootstrap/installer_cache_close_win32.h"

#include <windows.h>

#include "script/text.h"
#include "win32/files.h"
#include "win32/folder_compression.h"
#include "win32/handles.h"
#include "win32/registry.h"

namespace qm {

namespace {

// Any root other than LocalMachine maps to the current user's hive.
HKEY RootKey(EntryRegistry::Root root) {
  return root == EntryRegistry::Root::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The process's own view: the entries of a 32-bit setup are where Windows
// lists 32-bit programs.
constexpr REGSAM kOwnView = 0;

// Files and folders below folder, each folder after its content. A link is an
// entry of its own and never entered.
void CollectBelow(const std::string& folder, std::vector<std::string>& entries) {
  WIN32_FIND_DATAA data;
  // The pattern folder\* lists every entry. When the search fails, the handle converts to false
  // and the loop body never runs.
  win32::FindHandle find(::FindFirstFileA((WithTrailingBackslash(folder) + "*").c_str(), &data));
  for (bool more = static_cast<bool>(find); more; more = ::FindNextFileA(find.get(), &data)) {
    std::string name = data.cFileName;
    // The entries for the folder itself and its parent are skipped; following them would recurse
    // without end.
    if (name == "." || name == "..") continue;
    std::string path = WithTrailingBackslash(folder) + name;
    // A directory that is a reparse point (link or junction) is listed but not entered, so the
    // walk stays below the folder. A real folder is recursed into before it is pushed, so its
    // contents come first.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      CollectBelow(path, entries);
    entries.push_back(path);
  }
}

}  // namespace

bool Win32CacheClosing::WriteString(Root root, const std::string& key, const std::string& name,
                                    const std::string& value) {
  // REG_SZ data must carry its terminating null, so one is appended: "abc" is written as four
  // bytes.
  return win32::WriteValue(RootKey(root), key, name, REG_SZ, value + std::string(1, '\0'), kOwnView) == ERROR_SUCCESS;
}

bool Win32CacheClosing::WriteDword(Root root, const std::string& key, const std::string& name, uint32_t value) {
  // The value's in-memory bytes are written unchanged; on Windows these are already in REG_DWORD's
  // little-endian layout.
  std::string bytes(reinterpret_cast<const char*>(&value), sizeof value);
  return win32::WriteValue(RootKey(root), key, name, REG_DWORD, bytes, kOwnView) == ERROR_SUCCESS;
}

void Win32CacheClosing::DeleteKeyTree(Root root, const std::string& key) {
  win32::DeleteKeyTree(RootKey(root), key, kOwnView);
}

void Win32CacheClosing::DeleteKeyIfEmpty(Root root, const std::string& key) {
  HKEY hive = RootKey(root);
  // The key is removed only when it has neither subkeys nor values, so a key that still holds
  // anything survives.
  if (win32::SubKeyNames(hive, key, kOwnView).empty() && win32::ValueNames(hive, key, kOwnView).empty())
    win32::DeleteKey(hive, key, kOwnView);
}

bool Win32CacheClosing::FolderExists(const std::string& folder) { return win32::FolderExists(folder); }
bool Win32CacheClosing::FileExists(const std::string& path) { return win32::FileExists(path); }
bool Win32CacheClosing::CreateFolder(const std::string& folder) { return win32::ForceDirectories(folder); }

void Win32CacheClosing::ApplyCompression(const std::string& folder, bool compress) {
  win32::ApplyCompression(WithoutTrailingBackslash(folder), compress);
}

void Win32CacheClosing::RemoveEmptyFolder(const std::string& folder) {
  ::RemoveDirectoryA(WithoutTrailingBackslash(folder).c_str());
}

void Win32CacheClosing::CopyOver(const std::string& from, const std::string& to) {
  ::SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::CopyFileA(from.c_str(), to.c_str(), FALSE);
}

bool Win32CacheClosing::WriteTextFile(const std::string& path, const std::string& text) {
  return win32::WriteWholeFile(path, text);
}

void Win32CacheClosing::RemoveFile(const std::string& path) {
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileA(path.c_str());
}

// The 3 is the number of passes the interface promises.
void Win32CacheClosing::DeleteTree(const std::string& folder) { win32::DeleteTree(folder, 3); }

bool Win32CacheClosing::RenameFolder(const std::string& from, const std::string& to) {
  // With flags 0 the rename neither replaces an existing target nor copies across volumes, so in
  // either case it returns false.
  return ::MoveFileExA(WithoutTrailingBackslash(from).c_str(), WithoutTrailingBackslash(to).c_str(), 0) != FALSE;
}

std::vector<std::string> Win32CacheClosing::EntriesBelow(const std::string& folder) {
  std::vector<std::string> entries;
  CollectBelow(WithoutTrailingBackslash(folder), entries);
  return entries;
}

void Win32CacheClosing::DeleteAtRestart(const std::string& path) {
  ::MoveFileExA(WithoutTrailingBackslash(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The high bit of GetVersion is set on the Windows 9x family.
bool Win32CacheClosing::Windows9x() { return (::GetVersion() & 0x80000000u) != 0; }

// The low byte of the low word is the major version. For example, a low word of 0x0106 gives 6.
int Win32CacheClosing::MajorVersion() { return static_cast<int>(LOBYTE(LOWORD(::GetVersion()))); }

}  // namespace qm
