// The file functions of the Windows build.
#include <windows.h>

#include <algorithm>

#include "commands/bracketed_commands_win32.h"
#include "commands/file_commands.h"
#include "script/text.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/text.h"
#include "win32/version_info.h"

namespace qm {

namespace {

// The private-profile buffer of "Get INI File Settings".
constexpr DWORD kIniBufferSize = 26000;

// Reads through a Win32 handle that it owns; the handle wrapper closes it with the stream.
class FileReadStream : public ReadStream {
 public:
  explicit FileReadStream(win32::UniqueHandle file) : file_(std::move(file)) {}
  size_t Read(char* buffer, size_t size) override {
    DWORD read = 0;
    // Each call asks for at most 1u << 20 (1048576) bytes, which keeps the count inside a DWORD; a
    // larger buffer takes several calls.
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
    // A failed ReadFile returns 0, which the caller cannot tell from the end of the file.
    if (!::ReadFile(file_.get(), buffer, want, &read, nullptr)) return 0;
    return read;
  }

 private:
  win32::UniqueHandle file_;
};

class Win32FilePlatform : public FilePlatform {
 public:
  bool FileExists(const std::string& path) override { return win32::FileExists(path); }
  bool FolderExists(const std::string& path) override { return win32::FolderExists(path); }

  std::vector<FolderEntry> Entries(const std::string& folder, const std::string& mask) override {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA data;
    // The pattern is folder plus mask, e.g. "C:\data\" + "*.txt". An empty folder leaves the mask
    // alone, which is searched in the current folder.
    win32::FindHandle find(::FindFirstFileA((folder + mask).c_str(), &data));
    // A failed search (missing folder, or no match) gives an empty list.
    if (!find) return entries;
    do {
      std::string name = data.cFileName;
      // In a do-while, continue goes to the condition, so FindNextFileA still advances past "."
      // and "..".
      if (name == "." || name == "..") continue;
      // A name the code page cannot hold comes with "?" in place of its characters,
      // which names no file: the short name does.
      if (name.find('?') != std::string::npos && data.cAlternateFileName[0]) name = data.cAlternateFileName;
      // The directory and reparse bits are read separately, so a link to a folder has both set.
      entries.push_back({std::move(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                         (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (::FindNextFileA(find.get(), &data));
    return entries;
  }

  std::optional<FileVersion> Version(const std::string& path) override {
    std::optional<std::array<uint16_t, 4>> version = win32::FixedFileVersion(path);
    if (!version) return std::nullopt;
    // Each 16-bit part widens to 64 bits.
    return FileVersion{(*version)[0], (*version)[1], (*version)[2], (*version)[3]};
  }

  std::optional<DiskSpace> Space(const std::string& folder) override {
    ULARGE_INTEGER available{}, total{};
    // The trailing backslash is added because GetDiskFreeSpaceExA expects a directory. Its third
    // argument is not asked for; "available" is the space free to the calling user.
    if (!::GetDiskFreeSpaceExA(WithTrailingBackslash(folder).c_str(), &available, &total, nullptr))
      return std::nullopt;
    return DiskSpace{available.QuadPart, total.QuadPart};
  }

  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    // Sharing read and write lets a file be read while another process still has it open for
    // writing.
    win32::UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<FileReadStream>(std::move(file));
  }

  WholeFile ReadWhole(const std::string& path, size_t limit, std::string& data) override {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = ::GetLastError();
      // Only a missing file or path counts as Missing, which the text writer treats as a new file.
      // Any other failure, such as access denied, is Unreadable.
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WholeFile::Missing
                                                                            : WholeFile::Unreadable;
    }
    // A folder at the path is Unreadable.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WholeFile::Unreadable;
    long long size = win32::FileSize(path);
    if (size < 0) return WholeFile::Unreadable;
    // The size is checked before reading, so a file even one byte over the limit is never loaded.
    if (static_cast<unsigned long long>(size) > limit) return WholeFile::TooLarge;
    std::optional<std::string> read = win32::ReadWholeFile(path);
    if (!read) return WholeFile::Unreadable;
    data = std::move(*read);
    return WholeFile::Read;
  }

  bool WriteWhole(const std::string& path, const std::string& data) override {
    return win32::WriteWholeFile(path, data);
  }

  bool CopyToNew(const std::string& from, const std::string& to) override {
    // TRUE makes CopyFileA fail when the target exists.
    return ::CopyFileA(from.c_str(), to.c_str(), TRUE) != FALSE;
  }

  // FILE_ATTRIBUTE_NORMAL replaces every other attribute; the call's result is not checked.
  void SetNormalAttributes(const std::string& path) override {
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::optional<uint32_t> Attributes(const std::string& path) override {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
  }
  void SetAttributes(const std::string& path, uint32_t attributes) override {
    ::SetFileAttributesA(path.c_str(), attributes);
  }
  bool DeleteFile(const std::string& path) override { return ::DeleteFileA(path.c_str()) != FALSE; }
  bool RemoveFolder(const std::string& path) override { return ::RemoveDirectoryA(path.c_str()) != FALSE; }

  std::string IniValue(const std::string& path, const std::string& section, const std::string& key) override {
    // An empty default makes a missing file, section or key give an empty value.
    std::string buffer(kIniBufferSize, '\0');
    DWORD n = ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), kIniBufferSize,
                                         path.c_str());
    // The count returned excludes the terminating null; min keeps the resize inside the buffer.
    buffer.resize(std::min<DWORD>(n, kIniBufferSize));
    return buffer;
  }

  std::string FromUtf16(std::u16string_view text) override {
    // The cast relies on wchar_t being 16 bits on Windows.
    return win32::Narrow(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
  }
};

}  // namespace

FilePlatform& SystemFilePlatform() {
  // A function-local static, built on the first call, so there is one instance for the process.
  static Win32FilePlatform platform;
  return platform;
}

void RegisterFileCommands(CommandTable& table, WorkerPort& workers) {
  RegisterFileCommands(table, SystemFilePlatform(), workers);
  // The eight names must match exactly those registered in RegisterFileCommands, or a handler
  // stays outside the bitness bracket.
  BracketCommands(table, {"Does File/Folder Exist", "Find All Files", "Get File Version", "Check File Version",
                          "Check Disk Space", "Read from Text File", "Write to Text File", "Delete Files Recursive"});
}

}  // namespace qm
