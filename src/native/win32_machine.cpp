/*
 * Carries out the engine's machine operations on Windows through the ANSI Win32 API and the
 * project's win32 helpers. Most methods answer 0 for success or the system error code taken right
 * after the failing call; reads that fail answer nothing or -1. Log appends go through
 * Win32AppendFile, which tracks the file's end itself. Copies report progress through
 * CopyProgressRoutine to the caller's callback. The registry methods pass the root to the helpers
 * as a handle and the 32/64-bit view as an access flag.
 */
#include "native/win32_machine.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "script/text.h"
#include "system/assembly_cache_win32.h"
#include "system/odbc_installer_win32.h"
#include "win32/files.h"
#include "win32/folder_security.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/restart_moves.h"
#include "win32/services.h"
#include "win32/shell_link.h"
#include "win32/text.h"

namespace qm::native {

namespace {

constexpr DWORD kIniBuffer = 266240;

// The RegRoot value is used as the predefined key handle value itself, so its enumerators must
// hold those handle values.
HKEY RootHandle(RegRoot root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(root))); }
REGSAM ViewFlag(RegView view) { return win32::RegistryView(view == RegView::Bits64); }

uint32_t LastError() { return ::GetLastError(); }
// Reads the last error, so it must run right after the call whose BOOL it is given; a true BOOL
// answers 0.
uint32_t Result(BOOL ok) { return ok ? 0 : LastError(); }

bool AttributeData(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return ::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

// Copy progress goes to the engine's callback; false there cancels the copy.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                                   HANDLE, HANDLE, LPVOID data) {
  // No exception may pass into the system's copy routine, so a throwing callback cancels the copy
  // just as a false answer does.
  try {
    auto* progress = static_cast<const NativeMachine::CopyProgress*>(data);
    return (*progress)(transferred.QuadPart) ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
  } catch (...) {
    return PROGRESS_CANCEL;
  }
}

// The log files are this process's alone while a run appends to them: the end
// is kept here, so an append is one write.
class Win32AppendFile : public AppendFile {
 public:
  explicit Win32AppendFile(HANDLE file) : file_(file) {
    LARGE_INTEGER size{};
    // The file pointer is put at the end once here; each append then writes there and moves the
    // tracked end along.
    if (::GetFileSizeEx(file_.get(), &size)) end_ = size.QuadPart;
    LARGE_INTEGER at;
    at.QuadPart = end_;
    ::SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN);
  }
  uint32_t Append(const std::string& data) override {
    if (!win32::WriteAll(file_.get(), data)) {
      // The write's error is saved before Truncate makes system calls of its own that could
      // replace the last error.
      uint32_t error = LastError();
      // What part of it was written goes again, and the end stays where it was.
      Truncate(end_);
      return error;
    }
    end_ += static_cast<int64_t>(data.size());
    return 0;
  }
  // Answers the tracked end, not a size read from the file.
  int64_t Size() override { return end_; }
  uint32_t Truncate(int64_t size) override {
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (!::SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN)) return LastError();
    if (!::SetEndOfFile(file_.get())) return LastError();
    // The tracked end moves only once both the seek and the cut have succeeded.
    end_ = size;
    return 0;
  }
  void Sync() override { ::FlushFileBuffers(file_.get()); }

 private:
  win32::UniqueHandle file_;
  int64_t end_ = 0;
};

// Lists the files under root plus relative that match mask, with names relative to root: root
// "C:\A", relative "sub\" and mask "*.dll" search "C:\A\sub\*.dll" and give names like
// "sub\x.dll".
void Find(const std::string& root, const std::string& relative, const std::string& mask, bool recurse,
          std::vector<FoundFile>& found) {
  std::string folder = WithTrailingBackslash(root) + relative;
  WIN32_FIND_DATAA data;
  {
    win32::FindHandle files(::FindFirstFileA((folder + mask).c_str(), &data));
    for (bool more = static_cast<bool>(files); more; more = ::FindNextFileA(files.get(), &data)) {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      int64_t size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      found.push_back({relative + data.cFileName, size});
    }
  }
  if (!recurse) return;
  // Subfolders are listed with "*" in a second search, since the mask need not match folder names.
  win32::FindHandle folders(::FindFirstFileA((folder + "*").c_str(), &data));
  for (bool more = static_cast<bool>(folders); more; more = ::FindNextFileA(folders.get(), &data)) {
    std::string name = data.cFileName;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..") continue;
    // A link out of the tree is not followed.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    Find(root, relative + name + "\\", mask, recurse, found);
  }
}

}  // namespace

std::string Win32Machine::ErrorText(uint32_t code) { return win32::ErrorText(code); }

// The bracket lives as long as the returned pointer, so callers hold it while the work of that
// bitness mode runs.
std::shared_ptr<void> Win32Machine::FileSystemBracket(const std::string& bitnessMode) {
  return std::make_shared<win32::FsRedirectionBracket>(bitnessMode);
}

bool Win32Machine::FileExists(const std::string& path) { return win32::FileExists(path); }
bool Win32Machine::FolderExists(const std::string& path) { return win32::FolderExists(path); }

uint32_t Win32Machine::CreateFolder(const std::string& path, bool adminOnly) {
  // Admin-only folders are made by the helper; the others get the default security.
  if (adminOnly) return win32::CreateAdminOnlyFolder(path);
  return Result(::CreateDirectoryA(path.c_str(), nullptr));
}

uint32_t Win32Machine::RemoveFolder(const std::string& path) { return Result(::RemoveDirectoryA(path.c_str())); }
bool Win32Machine::FolderIsEmpty(const std::string& path) {
  WIN32_FIND_DATAA data;
  win32::FindHandle find(::FindFirstFileA((WithTrailingBackslash(path) + "*").c_str(), &data));
  // A folder that cannot be listed, such as a missing one, counts as not empty, so
  // RemoveFlushedLogs leaves it alone.
  if (!find) return false;
  do {
    std::string name = data.cFileName;
    if (name != "." && name != "..") return false;
  } while (::FindNextFileA(find.get(), &data));
  return true;
}

void Win32Machine::DeleteTree(const std::string& folder, int passes) { win32::DeleteTree(folder, passes); }

bool Win32Machine::FolderIsAdminOnly(const std::string& path) { return win32::FolderIsAdminOnly(path); }
uint32_t Win32Machine::SecureFolder(const std::string& path) { return win32::SecureFolder(path); }

int64_t Win32Machine::FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // -1 stands for a missing path and for a folder alike.
  if (!AttributeData(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<uint32_t> Win32Machine::Attributes(const std::string& path) {
  // INVALID_FILE_ATTRIBUTES marks a path that is missing or cannot be queried.
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

uint32_t Win32Machine::SetAttributes(const std::string& path, uint32_t attributes) {
  return Result(::SetFileAttributesA(path.c_str(), attributes));
}

uint32_t Win32Machine::EraseFile(const std::string& path) { return Result(::DeleteFileA(path.c_str())); }

bool Win32Machine::CanOpenExclusively(const std::string& path) {
  // Share mode 0 makes the open fail while any other handle to the file is open.
  win32::UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

// Without replace, the rename fails when the target exists.
uint32_t Win32Machine::Rename(const std::string& from, const std::string& to, bool replace) {
  return Result(::MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0));
}

uint32_t Win32Machine::MoveAtRestart(const std::string& from, const std::string& to) {
  // An empty target asks for the file to be deleted at the next restart; otherwise the move
  // replaces the target then.
  if (to.empty()) return Result(::MoveFileExA(from.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  return Result(::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
}

std::vector<std::pair<std::string, std::string>> Win32Machine::RestartMoves() { return win32::PendingRestartMoves(); }

uint32_t Win32Machine::CancelRestartMove(const std::string& from) { return win32::CancelRestartMove(from); }

uint32_t Win32Machine::CreateEmptyFile(const std::string& path) {
  win32::UniqueHandle file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? 0 : LastError();
}

uint32_t Win32Machine::CopyWithProgress(const std::string& from, const std::string& to, bool move,
                                const CopyProgress& progress) {
  // The callback is passed as the routine's context; CopyProgressRoutine casts it back to const
  // and never changes it.
  void* data = const_cast<CopyProgress*>(&progress);
  // The copy goes to a fresh temporary name, discarded when it fails: a
  // restartable copy would only make it slower.
  if (move)
    return Result(::MoveFileWithProgressA(from.c_str(), to.c_str(), CopyProgressRoutine, data, MOVEFILE_COPY_ALLOWED));
  // Like the move above, which lacks MOVEFILE_REPLACE_EXISTING, the copy fails when the target
  // exists; MOVEFILE_COPY_ALLOWED lets the move cross volumes by copying.
  return Result(::CopyFileExA(from.c_str(), to.c_str(), CopyProgressRoutine, data, nullptr, COPY_FILE_FAIL_IF_EXISTS));
}

uint32_t Win32Machine::CopyPlain(const std::string& from, const std::string& to, bool move) {
  if (move) return Result(::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED));
  // TRUE makes the copy fail when the target exists.
  return Result(::CopyFileA(from.c_str(), to.c_str(), TRUE));
}

std::optional<FileVersion> Win32Machine::Version(const std::string& path) {
  DWORD ignored = 0;
  // A size of 0 means the file has no version resource or cannot be read.
  DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::string block(size, '\0');
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  // The four parts are the high and low words of the two fields: dwFileVersionMS 0x00050002 and
  // dwFileVersionLS 0x00030004 give 5.2.3.4.
  return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                     LOWORD(info->dwFileVersionLS)};
}

std::optional<int64_t> Win32Machine::WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!AttributeData(path, data)) return std::nullopt;
  // The last write time as one 64-bit FILETIME count of 100-nanosecond intervals.
  return (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string Win32Machine::DateText(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME time;
  // The write time is shown in local time, in the user's short date and time formats; any failing
  // step gives an empty text.
  if (!AttributeData(path, data) || !::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !::FileTimeToSystemTime(&local, &time))
    return {};
  char date[128] = {}, clock[128] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock);
  return std::string(date) + " " + clock;
}

std::vector<FoundFile> Win32Machine::FindFiles(const std::string& folder, const std::string& mask, bool recurse) {
  std::vector<FoundFile> found;
  Find(folder, "", mask, recurse, found);
  return found;
}

std::optional<std::string> Win32Machine::ReadFile(const std::string& path) { return win32::ReadWholeFile(path); }

std::unique_ptr<AppendFile> Win32Machine::OpenForAppend(const std::string& path, uint32_t& error) {
  // OPEN_ALWAYS creates a missing file and keeps an existing one's text; FILE_SHARE_READ admits
  // readers but no other writer that could move the end Win32AppendFile tracks.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError();
    return nullptr;
  }
  return std::make_unique<Win32AppendFile>(file);
}

bool Win32Machine::IsImage64(const std::string& path) {
  win32::UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  IMAGE_DOS_HEADER dos{};
  DWORD got = 0;
  // Reads the DOS header, follows e_lfanew to the PE signature and file header, and answers true
  // only for the AMD64 or IA64 machine types; any failed read answers false.
  if (!::ReadFile(file.get(), &dos, sizeof dos, &got, nullptr) || got != sizeof dos || dos.e_magic != IMAGE_DOS_SIGNATURE)
    return false;
  LARGE_INTEGER at;
  at.QuadPart = dos.e_lfanew;
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) ||
      !::ReadFile(file.get(), &signature, sizeof signature, &got, nullptr) || signature != IMAGE_NT_SIGNATURE ||
      !::ReadFile(file.get(), &header, sizeof header, &got, nullptr) || got != sizeof header)
    return false;
  return header.Machine == IMAGE_FILE_MACHINE_AMD64 || header.Machine == IMAGE_FILE_MACHINE_IA64;
}

std::string Win32Machine::ReadIni(const std::string& file, const std::string& section, const std::string& key) {
  std::string buffer(kIniBuffer, '\0');
  // A missing key reads as the empty default. The answer counts the characters copied without the
  // terminator, and resize cuts the buffer to them.
  DWORD n = ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), kIniBuffer, file.c_str());
  buffer.resize(n);
  return buffer;
}

uint32_t Win32Machine::WriteIni(const std::string& file, const std::string& section, const std::string& key,
                                const std::optional<std::string>& value) {
  // An empty optional passes a null value, which deletes the key from the section.
  return Result(::WritePrivateProfileStringA(section.c_str(), key.c_str(), value ? value->c_str() : nullptr,
                                             file.c_str()));
}

bool Win32Machine::KeyExists(RegRoot root, const std::string& key, RegView view) {
  return win32::KeyExists(RootHandle(root), key, ViewFlag(view));
}

std::optional<RegValue> Win32Machine::ReadValue(RegRoot root, const std::string& key, const std::string& name,
                                                RegView view) {
  std::optional<win32::RegistryValue> value = win32::ReadValue(RootHandle(root), key, name, ViewFlag(view));
  if (!value) return std::nullopt;
  return RegValue{value->type, std::move(value->data)};
}

uint32_t Win32Machine::WriteValue(RegRoot root, const std::string& key, const std::string& name,
                                  const RegValue& value, RegView view) {
  return static_cast<uint32_t>(win32::WriteValue(RootHandle(root), key, name, value.type, value.data, ViewFlag(view)));
}

uint32_t Win32Machine::DeleteValue(RegRoot root, const std::string& key, const std::string& name, RegView view) {
  return static_cast<uint32_t>(win32::DeleteValue(RootHandle(root), key, name, ViewFlag(view)));
}

bool Win32Machine::KeyHasContent(RegRoot root, const std::string& key, RegView view) {
  // A key counts as having content when it has at least one subkey or value.
  return !win32::SubKeyNames(RootHandle(root), key, ViewFlag(view)).empty() ||
         !win32::ValueNames(RootHandle(root), key, ViewFlag(view)).empty();
}

uint32_t Win32Machine::DeleteKey(RegRoot root, const std::string& key, RegView view) {
  return static_cast<uint32_t>(win32::DeleteKey(RootHandle(root), key, ViewFlag(view)));
}

uint32_t Win32Machine::ServiceManagerOpen() {
  DWORD error = 0;
  // Only tests whether the service manager opens with full access: the handle is not kept, and the
  // answer is the open's error or 0.
  win32::OpenServiceManager(SC_MANAGER_ALL_ACCESS, error);
  return error;
}

uint32_t Win32Machine::ServiceCreate(const ServiceConfig& c) {
  win32::ServiceDefinition service{c.name,       c.displayName,  c.type,    c.startType, c.errorControl,
                                   c.binaryPath, c.dependencies, c.account, c.password};
  uint32_t error = win32::CreateNamedService(service);
  // The password is overwritten in this local copy as soon as the service has been created.
  SecureZeroMemory(service.password.data(), service.password.size());
  return error;
}

uint32_t Win32Machine::ServiceOpen(const std::string& name) {
  DWORD error = 0;
  win32::ServiceHandle manager = win32::OpenServiceManager(SC_MANAGER_ALL_ACCESS, error);
  // The service is opened only when the manager was; the error of either open is the answer.
  if (manager) win32::OpenNamedService(manager.get(), name, SERVICE_ALL_ACCESS, error);
  return error;
}

uint32_t Win32Machine::ServiceStart(const std::string& name, const std::string& argument) {
  return win32::StartNamedService(name, argument);
}
uint32_t Win32Machine::ServiceStop(const std::string& name) { return win32::StopNamedService(name); }
uint32_t Win32Machine::ServiceDelete(const std::string& name) { return win32::DeleteNamedService(name); }
uint32_t Win32Machine::ServiceState(const std::string& name) { return win32::NamedServiceState(name); }

std::string Win32Machine::CreateShortcut(const ShortcutSpec& s) {
  return win32::SaveShellLink(
      {s.linkPath, s.target, s.workingFolder, s.arguments, s.description, s.showCommand, s.iconFile, s.iconIndex});
}

bool Win32Machine::ConfigureDataSource(int request, const std::string& driver, const std::string& attributes) {
  return Odbc().ConfigureDataSource(nullptr, static_cast<WORD>(request), driver, attributes);
}

void Win32Machine::RunRegistrar(const std::string& path, bool x64, const std::string& parameters,
                                const std::function<bool()>& stop) {
  // The system folder of the file's own bitness holds the regsvr32 that can load it.
  win32::FsRedirectionBracket bracket(x64 ? "x64" : "Win32");
  std::string program = SystemFolder(x64) + "regsvr32.exe";
  std::string folder = ExtractFileDir(path);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS hands back the process handle to wait on, and SEE_MASK_FLAG_NO_UI
  // keeps error dialogs from showing.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_HIDE;
  // A launch that fails returns without any report.
  if (!::ShellExecuteExA(&info) || !info.hProcess) return;
  win32::UniqueHandle process(info.hProcess);
  // Waits in 100 ms slices until the registrar exits or stop answers true; when stopped, the
  // process is left running and only its handle is closed.
  while (::WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT && !stop()) {
  }
}

uint32_t Win32Machine::StartProgram(const std::string& path, const std::string& commandLine) {
  // CreateProcessA may write to the command line buffer, so it is given a copy.
  std::string line = commandLine;
  std::string folder = ExtractFileDir(path);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program starts in its own folder, and both handles are closed at once: it is not waited
  // for.
  if (!::CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return LastError();
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return 0;
}

std::string Win32Machine::SystemFolder(bool) {
  char folder[MAX_PATH] = {};
  UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  // A failed call, or one that needs more than MAX_PATH, answers the fixed path.
  return n && n < MAX_PATH ? WithTrailingBackslash(folder) : std::string("C:\\Windows\\System32\\");
}

void Win32Machine::BroadcastEnvironmentChange() {
  // A posted broadcast of a text fails; a sent one must not wait on a window
  // that hangs.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                        SMTO_ABORTIFHUNG, 1000, &result);
}

std::string Win32Machine::NewGuid() { return win32::NewGuid(); }

std::string Win32Machine::InstallAssembly(const std::string& path, const std::string& productCode, bool force) {
  // An empty answer means the cache took the assembly.
  if (OpenSystemAssemblyCache()->Install(path, productCode, force)) return {};
  return "The global assembly cache did not take \"" + path +
         "\": no .NET Framework with an assembly cache is installed, or it refused the file";
}

// The assembly cache of this build takes no assemblies, so there is no
// reference to take back.
bool Win32Machine::RemoveAssembly(const std::string&, const std::string&) { return false; }

void Win32Machine::Pause(unsigned milliseconds, const std::function<bool()>& stop) {
  // stop is checked every 50 ms; the unsigned difference of tick counts stays right when the
  // counter wraps.
  DWORD start = ::GetTickCount();
  while (!stop() && ::GetTickCount() - start < milliseconds) ::Sleep(50);
}

}  // namespace qm::native
