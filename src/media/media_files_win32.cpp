// The file system of media provisioning over Win32. Names that come out of an
// archive or a file map may not fit the ANSI code page, so the tree walks and
// moves use the wide-character calls throughout.
// windows.h first: its names for the file functions (DeleteFile...) then apply
// to the interface and to this implementation alike.
#include <windows.h>

#include "media/media_files_win32.h"

#include <algorithm>
#include <functional>

#include "archive/crypto.h"
#include "script/text.h"
#include "win32/files.h"
#include "win32/folder_compression.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm::media {

namespace {

std::wstring WideIn(const std::string& text, int codePage) {
  if (text.empty()) return {};
  // The first call only measures; on failure n is 0, and the result is the empty string.
  int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(n, 0)), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::wstring WithSlash(std::wstring folder) {
  // The empty text stays empty rather than becoming a root.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// A path for the wide calls that may exceed MAX_PATH.
std::wstring Extended(const std::wstring& path) {
  // Examples: "C:\x" becomes "\\?\C:\x" and "\\srv\share" becomes "\\?\UNC\srv\share". A relative
  // path is returned unchanged because the prefix takes only full paths.
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 2 && path[1] == L':') return L"\\\\?\\" + path;
  return path;
}

// Trailing backslashes are stripped first. A path that already exists answers whether it is a
// folder. Otherwise the parent is created first; the recursion stops at a drive root ("C:\a" has
// ':' before its separator) or at a "\\" pair. The parent's answer is ignored, and
// CreateDirectoryW decides. Already-exists counts as success.
bool ForceFolderW(const std::wstring& folder) {
  std::wstring path = folder;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (path.empty()) return false;
  DWORD a = ::GetFileAttributesW(Extended(path).c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t sep = path.find_last_of(L'\\');
  if (sep != std::wstring::npos && sep > 0 && path[sep - 1] != L':' && path[sep - 1] != L'\\')
    ForceFolderW(path.substr(0, sep));
  return ::CreateDirectoryW(Extended(path).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// Calls visit for each entry of a folder (without "." and "..").
void ForEachEntry(const std::wstring& folder, const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
  WIN32_FIND_DATAW entry;
  // The handle closes when it leaves scope. A missing or unreadable folder gives no visits at all.
  win32::FindHandle find(::FindFirstFileW(Extended(WithSlash(folder) + L"*").c_str(), &entry));
  if (!find) return;
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") visit(entry);
  } while (::FindNextFileW(find.get(), &entry));
}

void DeleteContentsW(const std::wstring& folder) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
    std::wstring path = Extended(WithSlash(folder) + entry.cFileName);
    // The read-only flag is cleared first because deleting a read-only file or folder fails.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or folder link is removed itself; its target stays untouched.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteContentsW(WithSlash(folder) + entry.cFileName);
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  });
}

bool DeleteFileW_(const std::wstring& path) {
  std::wstring extended = Extended(path);
  ::SetFileAttributesW(extended.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ::DeleteFileW(extended.c_str()) != 0;
}

bool MoveTreeW(const std::wstring& from, const std::wstring& to) {
  bool ok = true;
  ForEachEntry(from, [&](const WIN32_FIND_DATAW& entry) {
    // After the first failure, the remaining entries are still enumerated but skipped.
    if (!ok) return;
    std::wstring source = WithSlash(from) + entry.cFileName, target = WithSlash(to) + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return;  // never followed out of the tree
      ok = MoveTreeW(source, target);
      return;
    }
    // The target folder is created only when a file is moved into it, so empty source folders are
    // not recreated.
    ok = ForceFolderW(to);
    if (!ok) return;
    // MoveFileExW without a replace flag fails on an existing target, so the target is deleted
    // first. MOVEFILE_COPY_ALLOWED lets the move cross volumes.
    DeleteFileW_(target);
    ok = ::MoveFileExW(Extended(source).c_str(), Extended(target).c_str(), MOVEFILE_COPY_ALLOWED) != 0;
  });
  return ok;
}

class SystemMediaFiles : public MediaFiles {
 public:
  bool FileExists(const std::string& path) override { return win32::FileExists(path); }
  bool FolderExists(const std::string& path) override { return win32::FolderExists(WithoutTrailingBackslash(path)); }
  bool ForceFolder(const std::string& path) override { return win32::ForceDirectories(path); }

  void ClearFolder(const std::string& path, bool removeFolder) override {
    std::wstring folder = win32::Widen(WithoutTrailingBackslash(path));
    DWORD a = ::GetFileAttributesW(Extended(folder).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return;
    // Entries that fail in one pass get two more tries. A link at the root is never emptied; it is
    // only removed, and only with removeFolder.
    if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))
      for (int pass = 0; pass < 3; ++pass) DeleteContentsW(folder);
    if (removeFolder) ::RemoveDirectoryW(Extended(folder).c_str());
  }

  void RemoveEmptyFolder(const std::string& path) override {
    ::RemoveDirectoryA(WithoutTrailingBackslash(path).c_str());
  }

  bool DeleteFile(const std::string& path) override { return DeleteFileW_(win32::Widen(path)); }

  bool MoveFile(const std::string& from, const std::string& to) override {
    // Plain ANSI calls, used for names that fit the code page.
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != 0;
  }
  bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
    return ::CopyFileA(from.c_str(), to.c_str(), failIfExists) != 0;
  }
  bool MoveFileNamed(const std::string& fromFolder, const std::string& toFolder, const std::string& name,
                     int codePage) override {
    // Only the file name goes through the script's code page; the folders are widened as ANSI
    // text, and each folder needs its trailing backslash.
    std::wstring wide = WideIn(name, codePage);
    return ::MoveFileExW(Extended(win32::Widen(fromFolder) + wide).c_str(),
                         Extended(win32::Widen(toFolder) + wide).c_str(), MOVEFILE_COPY_ALLOWED) != 0;
  }
  bool CopyFileNamed(const std::string& fromFolder, const std::string& toFolder, const std::string& name,
                     int codePage) override {
    std::wstring wide = WideIn(name, codePage);
    // FALSE replaces an existing target.
    return ::CopyFileW(Extended(win32::Widen(fromFolder) + wide).c_str(),
                       Extended(win32::Widen(toFolder) + wide).c_str(), FALSE) != 0;
  }

  bool MoveTree(const std::string& from, const std::string& to) override {
    std::wstring source = win32::Widen(WithoutTrailingBackslash(from));
    // The emptied source tree is removed only after every file has moved. On failure, the source
    // stays partly moved and nothing is cleared.
    if (!MoveTreeW(source, win32::Widen(WithoutTrailingBackslash(to)))) return false;
    ClearFolder(from, true);
    return true;
  }

  void ApplyCompression(const std::string& path, bool on) override { win32::ApplyCompression(path, on); }

  bool WriteEmptyFile(const std::string& path) override {
    // CREATE_ALWAYS truncates an existing file. The handle closes when this returns, and the
    // answer is only whether the open succeeded.
    win32::UniqueHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
  }

  std::optional<uint64_t> FileSize(const std::string& path) override {
    long long size = win32::FileSize(path);
    // A negative size stands for a failed lookup.
    if (size < 0) return std::nullopt;
    return static_cast<uint64_t>(size);
  }

  std::vector<std::string> SubFolders(const std::string& folder) override {
    std::vector<std::string> names;
    ForEachEntry(win32::Widen(WithoutTrailingBackslash(folder)), [&](const WIN32_FIND_DATAW& entry) {
      // Reparse-point folders are listed too, by name.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.push_back(win32::Narrow(entry.cFileName));
    });
    return names;
  }

  std::string TempFolder() override {
    char buffer[MAX_PATH + 1] = {};
    // The answer excludes the terminating null, or is the needed size when the buffer is too
    // small. A failure or an over-long path yields empty text.
    DWORD n = ::GetTempPathA(MAX_PATH + 1, buffer);
    return WithTrailingBackslash(n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string());
  }

  std::string LongPath(const std::string& path) override {
    char buffer[MAX_PATH] = {};
    DWORD n = ::GetLongPathNameA(path.c_str(), buffer, MAX_PATH);
    // On a failure or a too-small buffer, the path comes back unchanged.
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : path;
  }

  std::optional<std::string> Sha256(const std::string& path) override { return FileSha256(path); }

  std::vector<ListedFile> ListFiles(const std::string& root) override {
    std::vector<ListedFile> files;
    List(win32::Widen(WithoutTrailingBackslash(root)), "", files);
    return files;
  }

  bool PlaceFile(const ListedFile& file, const std::string& targetFolder, bool move) override {
    std::wstring source = Extended(win32::Widen(file.source));
    std::wstring target = Extended(Target(file, targetFolder));
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The copy passes TRUE, so an existing target is kept and the copy fails.
    return move ? ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED) != 0
                : ::CopyFileW(source.c_str(), target.c_str(), TRUE) != 0;
  }
  bool PlacedFileExists(const ListedFile& file, const std::string& targetFolder) override {
    DWORD a = ::GetFileAttributesW(Extended(Target(file, targetFolder)).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  void CompressPlacedFile(const ListedFile& file, const std::string& targetFolder) override {
    // Only names that fit the code page are compressed, since the ANSI path is used; files with
    // wide names stay as they are.
    if (file.wideName.empty()) win32::ApplyCompression(targetFolder + file.name, true);
  }

 private:
  static std::wstring Target(const ListedFile& file, const std::string& targetFolder) {
    std::wstring name = file.wideName.empty() ? win32::Widen(file.name)
                                              : std::wstring(file.wideName.begin(), file.wideName.end());
    return win32::Widen(WithTrailingBackslash(targetFolder)) + name;
  }

  // A file whose name does not fit the code page is read through its short
  // name, and keeps its long one for the target.
  static void List(const std::wstring& folder, const std::string& relative, std::vector<ListedFile>& files) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
      std::wstring path = WithSlash(folder) + entry.cFileName;
      std::string name = win32::Narrow(entry.cFileName);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Folder links are skipped, so the listing stays inside root. The relative folder grows as
        // "a\", then "a\b\".
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) List(path, relative + name + "\\", files);
        return;
      }
      ListedFile file{relative, win32::Narrow(path), name, {}};
      // The name is narrowed and widened again; a mismatch means the narrowing lost characters.
      if (win32::Widen(name) != entry.cFileName) {
        wchar_t shortPath[MAX_PATH] = {};
        DWORD n = ::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
        // If no short path comes back, the source keeps the narrowed long path.
        if (n > 0 && n < MAX_PATH) file.source = win32::Narrow(shortPath);
        file.wideName.assign(entry.cFileName, entry.cFileName + wcslen(entry.cFileName));
      }
      files.push_back(std::move(file));
    });
  }
};

}  // namespace

std::optional<std::string> FileSha256(const std::string& path) {
  win32::UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  try {
    archive::Sha256 hash;
    // Reads 1 MiB blocks. A read error, or an exception from allocation or hashing, yields
    // nothing.
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::nullopt;
      if (got == 0) break;
      hash.update(buffer.data(), got);
    }
    uint8_t digest[32];
    hash.finish(digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
      // High nibble first, so byte 0xA7 becomes "a7"; the 32 bytes give 64 characters.
      text += hex[b >> 4];
      text += hex[b & 15];
    }
    return text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

MediaFiles& SystemMediaFilesInstance() {
  // One instance per process, built on first use.
  static SystemMediaFiles files;
  return files;
}

}  // namespace qm::media
