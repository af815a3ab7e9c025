/*
 * Implements the engine host on Win32: clock, locale and shell-folder queries, a message pump,
 * file, folder and registry helpers, and Windows Installer queries. PreloadMsi may load the
 * installer library on a worker thread; Msi joins that thread before first use or loads the
 * library itself, and the destructor joins too. AcquireInstance pairs a marker file with a named
 * mutex and keeps the mutex handle in instances_ until ReleaseInstance.
 */
#include "bootstrap/win32_engine_host.h"

#include <windows.h>
#include <shlobj.h>

#include <system_error>

#include "script/text.h"
#include "system/system_probe_win32.h"
#include "ui/host/glass_system.h"
#include "ui/host/wizard_dialogs.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"

namespace qm {

namespace {

// The return after the switch covers values outside the enumerators.
HKEY HiveKey(EngineHost::Hive hive) {
  switch (hive) {
    case EngineHost::Hive::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case EngineHost::Hive::CurrentUser:
      return HKEY_CURRENT_USER;
    case EngineHost::Hive::ClassesRoot:
      return HKEY_CLASSES_ROOT;
  }
  return HKEY_CURRENT_USER;
}

// An empty result means the folder could not be resolved; callers get no error code.
std::string ShellFolder(int csidl) {
  char buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return buffer;
}

// A throwaway host reads the 64-bit view, so a 32-bit process on 64-bit Windows sees the native
// values.
std::string WindowsKeyValue(const char* value) {
  Win32EngineHost host;
  return host.ReadRegistryString(EngineHost::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\",
                                 value, true);
}

}  // namespace

uint32_t Win32EngineHost::TickCount() { return ::GetTickCount(); }

uint64_t Win32EngineHost::ClockSecond() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);  // no call to the system's server
  // FILETIME counts 100 ns intervals since 1601; dividing by 10,000,000 gives whole seconds.
  return ((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000u;
}

void Win32EngineHost::PumpMessages() {
  MSG msg;
  // All waiting messages are drained without blocking; PumpMessages returns once the queue is
  // empty.
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A page left on screen (a progress page) keeps its keyboard: Tab, Enter, Esc.
    if (ui::HandleDialogKeys(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void Win32EngineHost::ShowError(const std::string& caption, const std::string& text) {
  ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void Win32EngineHost::ExitProcess(int code) { ::ExitProcess(static_cast<UINT>(code)); }

bool Win32EngineHost::IsAdministrator() { return PassesAdministratorTest(); }

std::string Win32EngineHost::ShortDate() {
  char buffer[128] = {};
  return ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buffer, sizeof buffer) ? buffer : "";
}

std::string Win32EngineHost::LongTime() {
  char buffer[128] = {};
  return ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof buffer) ? buffer : "";
}

std::string Win32EngineHost::RegisteredOwner() { return WindowsKeyValue("RegisteredOwner"); }
std::string Win32EngineHost::RegisteredOrganization() { return WindowsKeyValue("RegisteredOrganization"); }

bool Win32EngineHost::GlassEnabled() {
  ui::GlassSystem system = ui::CurrentGlassSystem();
  // Glass counts as on when composition is on, or when the system's major version is 6 or later
  // with themes active.
  return system.compositionOn || (system.majorVersion >= 6 && system.themesActive);
}

std::string Win32EngineHost::DefaultTargetBase(bool administrator) {
  if (administrator) return WithTrailingBackslash(ShellFolder(CSIDL_PROGRAM_FILES));
  // For a non-administrator, the base is the parent of Documents, for example "X:\Home\Documents\"
  // becomes "X:\Home".
  std::string documents = WithoutTrailingBackslash(ShellFolder(CSIDL_PERSONAL));
  return ExtractFileDir(documents);
}

bool Win32EngineHost::IsFixedDrive(const std::string& path) {
  // A path shorter than two characters counts as fixed. A "\\" path is passed whole; others are
  // reduced to a root such as "C:\".
  if (path.size() < 2) return true;
  std::string root = path.rfind("\\\\", 0) == 0 ? path : path.substr(0, 2) + "\\";
  return ::GetDriveTypeA(root.c_str()) == DRIVE_FIXED;
}

bool Win32EngineHost::FolderExists(const std::string& path) { return win32::FolderExists(path); }
bool Win32EngineHost::FileExists(const std::string& path) { return win32::FileExists(path); }

bool Win32EngineHost::CreateEmptyFile(const std::string& path) {
  // CREATE_ALWAYS truncates an existing file; the handle closes when file leaves scope.
  win32::UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                         nullptr));
  return static_cast<bool>(file);
}

void Win32EngineHost::RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

bool Win32EngineHost::ForceFolder(const std::string& path, std::vector<std::string>& created) {
  return win32::ForceDirectories(path, &created);
}

void Win32EngineHost::RemoveFolder(const std::string& path) {
  ::RemoveDirectoryA(WithoutTrailingBackslash(path).c_str());
}

void Win32EngineHost::DeleteTree(const std::string& path) { win32::DeleteTree(path, 1); }

std::string Win32EngineHost::ReadRegistryString(Hive hive, const std::string& key, const std::string& value,
                                                bool view64) {
  REGSAM access = KEY_READ;
  // KEY_WOW64_64KEY is added only inside a 32-bit process on 64-bit Windows.
  if (view64 && win32::IsWow64Process()) access |= KEY_WOW64_64KEY;
  win32::RegKey k;
  if (k.Open(HiveKey(hive), key.c_str(), access) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  // An empty name selects the key's default value.
  const char* name = value.empty() ? nullptr : value.c_str();
  // The first query only learns the type and byte size. The buffer gets one extra byte, so data
  // without a terminator still fits.
  if (::RegQueryValueExA(k.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  std::string data(size + 1, '\0');
  if (::RegQueryValueExA(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return {};
  // Example: "abc\0" with size 4 resizes to 4 bytes, then the loop strips it to "abc".
  // REG_EXPAND_SZ text is returned unexpanded.
  data.resize(std::min<size_t>(size, data.size()));
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

void Win32EngineHost::DeleteRegistryValue(Hive hive, const std::string& key, const std::string& value) {
  win32::RegKey k;
  if (k.Open(HiveKey(hive), key.c_str(), KEY_SET_VALUE) == ERROR_SUCCESS) ::RegDeleteValueA(k.get(), value.c_str());
}

Win32EngineHost::~Win32EngineHost() {
  // Joining keeps the loader thread from outliving this object, whose msi_ it writes.
  if (msiLoader_.joinable()) msiLoader_.join();
}

void Win32EngineHost::PreloadMsi() {
  // Preloading is skipped once the library was tried or a loader is already running.
  if (msiTried_ || msiLoader_.joinable()) return;
  try {
    // The thread writes msi_ itself; Msi reads it only after joining.
    msiLoader_ = std::thread([this] {
      try {
        msi_ = win32::Library::LoadSystem("msi.dll");
      } catch (...) {
        // Nothing may leave a thread: without the library the state reads as unknown.
      }
    });
  } catch (const std::system_error&) {
    // No thread: the library loads when it is first needed.
  }
}

// The library as the preloading thread left it, or loaded now.
const win32::Library& Win32EngineHost::Msi() {
  // After the join, the loader's attempt counts as the try, whether or not it loaded the library.
  if (msiLoader_.joinable()) {
    msiLoader_.join();
    msiTried_ = true;
  }
  // With no preload, the library loads here once; msiTried_ stops any retry after a failure.
  if (!msiTried_) {
    msiTried_ = true;
    msi_ = win32::Library::LoadSystem("msi.dll");
  }
  return msi_;
}

int Win32EngineHost::MsiProductState(const std::string& productCode) {
  using Fn = int(WINAPI*)(const char*);
  auto query = Msi().Function<Fn>("MsiQueryProductStateA");
  // -1 stands for an unknown state when the function is unavailable.
  return query ? query(productCode.c_str()) : -1;
}

std::string Win32EngineHost::MsiProductInfo(const std::string& productCode, const std::string& property) {
  using Fn = UINT(WINAPI*)(const char*, const char*, char*, DWORD*);
  auto info = Msi().Function<Fn>("MsiGetProductInfoA");
  if (!info) return {};
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  // Any failure, including a value longer than the 512-byte buffer, yields an empty string.
  return info(productCode.c_str(), property.c_str(), buffer, &size) == ERROR_SUCCESS ? buffer : "";
}

// The marker file says that a run of the product is active. A run that was killed
// leaves it behind, so it is only believed while another process holds the named
// mutex that every run keeps open beside it for its whole life.
bool Win32EngineHost::AcquireInstance(const std::string& markerPath) {
  // The mutex name comes from the marker path hashed with NoCaseHash, so each run using the same
  // marker path opens the same mutex.
  std::string name = "Local\\Quillmere.Instance." + std::to_string(NoCaseHash{}(markerPath));
  win32::UniqueHandle mutex(::CreateMutexA(nullptr, FALSE, name.c_str()));
  // ERROR_ALREADY_EXISTS after a successful create means another handle to this mutex is already
  // open.
  bool otherRun = mutex && ::GetLastError() == ERROR_ALREADY_EXISTS;
  // Both facts are needed: a marker with no live mutex is stale, and it is overwritten below.
  if (win32::FileExists(markerPath) && otherRun) return false;
  CreateEmptyFile(markerPath);  // a failure to create the marker is ignored
  // Holding the handle keeps the mutex alive for this run; a second acquire of the same path
  // replaces the stored handle.
  instances_[markerPath] = std::move(mutex);
  return true;
}

void Win32EngineHost::ReleaseInstance(const std::string& markerPath) {
  ::DeleteFileA(markerPath.c_str());
  // Erasing the entry closes this run's mutex handle.
  instances_.erase(markerPath);
}

}  // namespace qm
