// The library's local file system: wide-character calls on paths converted from
// the ANSI code page, so that names reach the file system exactly as the caller
// and the checks saw them.
#include <windows.h>

#include <string>

#include "archive/archive_error.h"
#include "archive/file_system.h"
#include "archive/name_codec.h"
#include "archive/streams.h"

namespace qm::archive {
namespace {

std::wstring Wide(const std::string& narrow) {
  std::u16string w = SystemNameCodec().toWide(narrow);
  return std::wstring(w.begin(), w.end());
}

std::wstring Join(const std::wstring& root, const RelativePath& path, size_t count) {
  std::wstring p = root;
  for (size_t i = 0; i < count; ++i) {
    if (!p.empty() && p.back() != L'\\' && p.back() != L'/') p += L'\\';
    p += Wide(path[i]);
  }
  return p;
}

std::string Narrow(const std::wstring& wide) {
  return SystemNameCodec().toNarrowLossy(std::u16string(wide.begin(), wide.end()));
}

[[noreturn]] void FailWin32(ErrorKind kind, const std::string& what, const std::wstring& path, DWORD error) {
  Fail(kind, what + " \"" + Narrow(path) + "\" (error " + std::to_string(error) + ")");
}

std::wstring Hex(uint32_t v) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s(8, L'0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[i] = kDigits[v & 15];
  return s;
}

FILETIME ToFileTime(uint64_t t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

// Attributes extraction applies; others (compressed, encrypted, reparse point,
// the Unix-mode flag) describe the archiving system, not the file.
constexpr DWORD kAppliedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(std::wstring finalPath, std::wstring tempPath, HANDLE handle)
      : final_(std::move(finalPath)), temp_(std::move(tempPath)), handle_(handle) {}
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_) DeleteFileW(temp_.c_str());
  }

  void write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
      DWORD written = 0;
      if (!WriteFile(handle_, data, chunk, &written, nullptr) || written == 0) {
        FailWin32(ErrorKind::WriteFailed, "Cannot write", final_, GetLastError());
      }
      data += written;
      size -= written;
    }
  }

  void commit(const FileInfo& info) override {
    if (info.modified) {
      FILETIME ft = ToFileTime(*info.modified);
      SetFileTime(handle_, nullptr, nullptr, &ft);
    }
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) FailWin32(ErrorKind::WriteFailed, "Cannot write", final_, GetLastError());
    const DWORD existing = GetFileAttributesW(final_.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
      if (existing & FILE_ATTRIBUTE_REPARSE_POINT) {
        Fail(ErrorKind::IllegalName, "\"" + Narrow(final_) + "\" is a link; it is not written through");
      }
      if (existing & FILE_ATTRIBUTE_DIRECTORY) Fail(ErrorKind::WriteFailed, "A folder is in the way of \"" + Narrow(final_) + "\"");
      // A read-only, hidden or system file refuses to be replaced.
      if (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
        SetFileAttributesW(final_.c_str(), FILE_ATTRIBUTE_NORMAL);
      }
    }
    if (!MoveFileExW(temp_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      FailWin32(ErrorKind::WriteFailed, "Cannot create", final_, GetLastError());
    }
    committed_ = true;
    if (info.attributes) {
      DWORD attributes = *info.attributes & kAppliedAttributes;
      if (attributes != 0) SetFileAttributesW(final_.c_str(), attributes);
    }
  }

 private:
  std::wstring final_, temp_;
  HANDLE handle_;
  bool committed_ = false;
};

class Win32FileSystem : public FileSystem {
 public:
  void createFolders(const std::string& root, const RelativePath& path, size_t count) override {
    const std::wstring wroot = Wide(root);
    createRoot(wroot);
    for (size_t i = 1; i <= count; ++i) {
      std::wstring p = Join(wroot, path, i);
      DWORD attributes = GetFileAttributesW(p.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(p.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
          FailWin32(ErrorKind::WriteFailed, "Cannot create the folder", p, GetLastError());
        }
        attributes = GetFileAttributesW(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) FailWin32(ErrorKind::WriteFailed, "Cannot create the folder", p, GetLastError());
      }
      // A junction or symbolic link on the way could point anywhere.
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        Fail(ErrorKind::IllegalName, "\"" + Narrow(p) + "\" is a link; nothing is written through it");
      }
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(ErrorKind::WriteFailed, "A file is in the way of the folder \"" + Narrow(p) + "\"");
    }
  }

  ExistingItem inspect(const std::string& root, const RelativePath& path) override {
    ExistingItem item;
    const DWORD attributes = GetFileAttributesW(Join(Wide(root), path, path.size()).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return item;
    item.exists = true;
    item.attributes = attributes;
    item.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return item;
  }

  std::unique_ptr<OutputFile> createFile(const std::string& root, const RelativePath& path) override {
    const std::wstring wroot = Wide(root);
    std::wstring finalPath = Join(wroot, path, path.size());
    std::wstring folder = Join(wroot, path, path.size() - 1);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      std::wstring temp = folder + L"~zyr" + Hex(GetCurrentThreadId()) + Hex(counter_++) + L".tmp";
      HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (h != INVALID_HANDLE_VALUE) return std::make_unique<Win32OutputFile>(finalPath, temp, h);
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) FailWin32(ErrorKind::WriteFailed, "Cannot create", finalPath, error);
    }
    Fail(ErrorKind::WriteFailed, "Cannot find a free temporary name for \"" + Narrow(finalPath) + "\"");
  }

  void setFolderInfo(const std::string& root, const RelativePath& path, const FileInfo& info) override {
    const std::wstring p = Join(Wide(root), path, path.size());
    if (info.modified) {
      HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        FILETIME ft = ToFileTime(*info.modified);
        SetFileTime(h, nullptr, nullptr, &ft);
        CloseHandle(h);
      }
    }
    if (info.attributes) {
      // Read-only means little for a folder and would only get in the way.
      DWORD attributes = *info.attributes & kAppliedAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      if (attributes != 0) SetFileAttributesW(p.c_str(), attributes | FILE_ATTRIBUTE_DIRECTORY);
    }
  }

 private:
  // The destination itself is the caller's choice: create what is missing.
  static void createRoot(const std::wstring& root) {
    for (size_t i = 0; i <= root.size(); ++i) {
      if (i < root.size() && root[i] != L'\\' && root[i] != L'/') continue;
      std::wstring prefix = root.substr(0, i);
      if (prefix.empty() || prefix.back() == L':' || prefix.back() == L'\\' || prefix.back() == L'/') continue;
      if (GetFileAttributesW(prefix.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        // The first levels of a UNC path (\\server\share) cannot be created and
        // need not be: only the last level decides.
        if (i == root.size()) FailWin32(ErrorKind::WriteFailed, "Cannot create the folder", prefix, GetLastError());
      }
    }
  }

  unsigned counter_ = 0;
};

class Win32InputFile : public RandomAccessFile {
 public:
  Win32InputFile(HANDLE h, uint64_t size) : handle_(h), size_(size) {}
  ~Win32InputFile() override { CloseHandle(handle_); }
  uint64_t size() const override { return size_; }
  size_t readAt(uint64_t offset, uint8_t* dst, size_t size) override {
    size_t done = 0;
    while (done < size) {
      OVERLAPPED ov = {};
      const uint64_t at = offset + done;
      ov.Offset = static_cast<DWORD>(at);
      ov.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD chunk = static_cast<DWORD>(size - done > (1u << 30) ? (1u << 30) : size - done);
      DWORD got = 0;
      if (!ReadFile(handle_, dst + done, chunk, &got, &ov)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        Fail(ErrorKind::DataError, "Cannot read the archive (error " + std::to_string(GetLastError()) + ")");
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<FileSystem> CreateLocalFileSystem() { return std::make_unique<Win32FileSystem>(); }

std::unique_ptr<RandomAccessFile> OpenInputFile(const std::string& path) {
  const std::wstring wpath = Wide(path);
  HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE) {
      Fail(ErrorKind::NotFound, "The archive \"" + path + "\" does not exist");
    }
    FailWin32(ErrorKind::BadArchive, "Cannot open the archive", wpath, error);
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    Fail(ErrorKind::BadArchive, "Cannot read the size of the archive \"" + path + "\"");
  }
  return std::make_unique<Win32InputFile>(h, static_cast<uint64_t>(size.QuadPart));
}

}  // namespace qm::archive
