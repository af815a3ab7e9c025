// The machine facts of the system information commands over Win32, and the
// family's registration in the Windows build.
#include "system/system_probe_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <mutex>
#include <optional>
#include <vector>

#include "commands/bracketed_commands_win32.h"
#include "commands/variable_platform.h"
#include "script/text.h"
#include "system/system_info.h"
#include "system/vm_detection_win32.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/text.h"
#include "win32/version_info.h"

namespace qm {

namespace {

// Looks up a kernel32 export at run time, so the program still loads on systems that lack newer
// functions. It returns null when the export is missing, and every caller tests for that before
// calling. The cast goes through void* because GetProcAddress returns a generic procedure pointer.
template <typename F>
F Kernel32(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

// Any hive other than CurrentUser maps to HKEY_LOCAL_MACHINE.
HKEY HiveKey(RegistryHive hive) { return hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// An empty bitness mode adds no view flag, which keeps the SystemProbe contract. Any other mode
// ORs in the view flag it maps to.
REGSAM ReadAccess(const std::string& bitnessMode) {
  return KEY_READ | (bitnessMode.empty() ? 0 : win32::RegistryViewFlag(bitnessMode));
}

// The token whose groups say who the code runs as: the thread's when it
// impersonates, else the process's.
win32::UniqueHandle QueryToken(bool threadFirst) {
  HANDLE token = nullptr;
  // OpenThreadToken fails when the thread is not impersonating, and the code then falls back to
  // the process token. TRUE makes the open check access against the process's security context
  // rather than the impersonated one.
  if (threadFirst && ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return win32::UniqueHandle(token);
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return win32::UniqueHandle(token);
  return {};
}

// Uses the two-call pattern. The first call has no buffer, fails, and reports the needed size. A
// size of 0 means the query failed outright, so the result is empty, and callers compare the size
// with the structure's size before casting.
std::vector<unsigned char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD size = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!::GetTokenInformation(token, kind, data.data(), size, &size)) return {};
  return data;
}

// A SID of the built-in domain, freed once.
class BuiltinSid {
 public:
  // Builds the SID S-1-5-32-rid. If allocation fails, sid_ stays null and callers must check
  // get().
  explicit BuiltinSid(DWORD rid) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0, &sid_)) sid_ = nullptr;
  }
  ~BuiltinSid() {
    if (sid_) ::FreeSid(sid_);
  }
  // Copying is deleted so that FreeSid runs exactly once per allocated SID.
  BuiltinSid(const BuiltinSid&) = delete;
  BuiltinSid& operator=(const BuiltinSid&) = delete;
  PSID get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

// An item identifier list from the shell, freed once.
struct ItemIdList {
  LPITEMIDLIST pidl = nullptr;
  // CoTaskMemFree ignores null, so a list the shell never filled is released without harm.
  ~ItemIdList() { ::CoTaskMemFree(pidl); }
};

// Guards iisSource, which SetIisAnonymousUserSource writes and IisAnonymousUser reads from any
// thread.
std::mutex iisSourceLock;
std::function<std::string(const std::string&)> iisSource;

class Win32SystemProbe : public SystemProbe {
 public:
  OsVersion Version() override {
    OsVersion version;
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // On systems that reject the extended structure size, the call is retried with the short
    // structure.
    bool extended = ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    if (!extended) {
      // Systems before NT 4.0 SP6 know only the short form.
      info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
      if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return version;
    }
    version.nt = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    version.servicePack = info.szCSDVersion;
    // The product type exists only in the extended form, so the short form leaves server false.
    version.server = extended && info.wProductType != VER_NT_WORKSTATION;
    return version;
  }

  bool IsGroupMember(uint32_t rid) override { return IsBuiltinGroupMember(rid); }

  bool IsElevated() override {
    win32::UniqueHandle token = QueryToken(false);
    if (!token) return false;
    std::vector<unsigned char> data = TokenInformation(token.get(), TokenElevation);
    if (data.size() < sizeof(TOKEN_ELEVATION)) return false;
    return reinterpret_cast<const TOKEN_ELEVATION*>(data.data())->TokenIsElevated != 0;
  }

  uint64_t PhysicalMemory() override {
    using Fn = BOOL(WINAPI*)(LPMEMORYSTATUSEX);
    // The Ex form reports 64-bit totals. GlobalMemoryStatus is used when the export is missing or
    // the call fails.
    if (auto statusEx = Kernel32<Fn>("GlobalMemoryStatusEx")) {
      MEMORYSTATUSEX status = {};
      status.dwLength = sizeof status;
      if (statusEx(&status)) return status.ullTotalPhys;
    }
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    ::GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
  }

  Display Screen() override {
    Display display;
    display.width = ::GetSystemMetrics(SM_CXSCREEN);
    display.height = ::GetSystemMetrics(SM_CYSCREEN);
    if (HDC dc = ::GetDC(nullptr)) {
      // Depth is bits per plane times planes: 32 bits and 1 plane give 32, 1 bit and 4 planes give
      // 4. Without a screen DC, depth and dpi stay 0.
      display.bitsPerPixel = ::GetDeviceCaps(dc, BITSPIXEL) * ::GetDeviceCaps(dc, PLANES);
      display.dpi = ::GetDeviceCaps(dc, LOGPIXELSX);
      ::ReleaseDC(nullptr, dc);
    }
    return display;
  }

  std::string RegistryString(RegistryHive hive, const std::string& key, const std::string& value,
                             const std::string& bitnessMode) override {
    win32::RegKey k;
    if (k.Open(HiveKey(hive), key.c_str(), ReadAccess(bitnessMode)) != ERROR_SUCCESS) return {};
    DWORD type = 0, size = 0;
    // The first query learns the type and size only. Non-string types return empty, as a missing
    // value does.
    if (::RegQueryValueExA(k.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    // One byte beyond the reported size leaves room for a terminator in case the stored data lacks
    // one.
    std::string data(size + 1, '\0');
    if (::RegQueryValueExA(k.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
      return {};
    // The second call can report a smaller size. Trailing NULs are then stripped, so stored
    // "abc\0" with size 4 yields "abc".
    data.resize(std::min<size_t>(size, data.size()));
    while (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
  }

  std::optional<uint32_t> RegistryInteger(RegistryHive hive, const std::string& key, const std::string& value,
                                          const std::string& bitnessMode) override {
    win32::RegKey k;
    if (k.Open(HiveKey(hive), key.c_str(), ReadAccess(bitnessMode)) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, data = 0, size = sizeof data;
    // The buffer holds exactly four bytes, so larger values fail the query. Those, and any type
    // other than REG_DWORD, give nullopt.
    if (::RegQueryValueExA(k.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
      return std::nullopt;
    return data;
  }

  std::string ExpandEnvironment(const std::string& text) override {
    return SystemVariablePlatform().ExpandEnvironment(text);
  }

  std::optional<Version4> FileVersion(const std::string& path) override {
    std::optional<std::array<uint16_t, 4>> version = win32::FixedFileVersion(path);
    if (!version) return std::nullopt;
    return Version4{(*version)[0], (*version)[1], (*version)[2], (*version)[3]};
  }

  std::optional<uint16_t> FileLanguage(const std::string& path) override {
    std::vector<unsigned char> data = win32::VersionResource(path);
    DWORD* translations = nullptr;
    UINT size = 0;
    // Each translation entry is a DWORD with the language in its low word and the code page in its
    // high word. The size check ensures at least one entry exists, and only the first entry is
    // used.
    if (data.empty() ||
        !::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(DWORD))
      return std::nullopt;
    return LOWORD(translations[0]);
  }

  std::string LanguageName(uint16_t language) override {
    char buffer[256] = {};
    DWORD n = ::VerLanguageNameA(language, buffer, sizeof buffer);
    // The length is clamped so that truncated text never reaches past the buffer.
    return std::string(buffer, std::min<DWORD>(n, sizeof buffer - 1));
  }

  std::string SystemFolder() override {
    char buffer[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryA(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size the folder would need, so it is treated as unknown.
    // The same holds for the WOW64 and Windows folders.
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(buffer, n);
  }

  std::string SystemWow64Folder() override {
    using Fn = UINT(WINAPI*)(LPSTR, UINT);
    auto wow64Folder = Kernel32<Fn>("GetSystemWow64DirectoryA");
    char buffer[MAX_PATH] = {};
    UINT n = wow64Folder ? wow64Folder(buffer, MAX_PATH) : 0;
    // Systems without the export, or a failing call, give an empty folder.
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(buffer, n);
  }

  std::string WindowsFolder() override {
    char buffer[MAX_PATH] = {};
    UINT n = ::GetWindowsDirectoryA(buffer, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(buffer, n);
  }

  // The ANSI path of a folder whose name the code page cannot spell holds "?"; the
  // short form of its UTF-16 path is the ANSI name that still reaches it.
  std::string SpecialFolder(int csidl) override {
    ItemIdList list;
    // A failed lookup, or a success that yields no list, gives an empty path.
    if (FAILED(::SHGetSpecialFolderLocation(::GetDesktopWindow(), csidl, &list.pidl)) || !list.pidl) return {};
    char ansi[MAX_PATH] = {};
    std::string path = ::SHGetPathFromIDListA(list.pidl, ansi) ? ansi : "";
    // Only the NT family has UTF-16 paths to fall back on. The fallback also runs when the ANSI
    // path does not exist. If either wide call fails, the ANSI path is returned unchanged.
    if (IsNtPlatform() && (path.find('?') != std::string::npos || !win32::FolderExists(path))) {
      wchar_t wide[MAX_PATH] = {};
      wchar_t shortForm[MAX_PATH] = {};
      if (::SHGetPathFromIDListW(list.pidl, wide)) {
        DWORD n = ::GetShortPathNameW(wide, shortForm, MAX_PATH);
        if (n > 0 && n < MAX_PATH) path = win32::Narrow(std::wstring_view(shortForm, n));
      }
    }
    return path;
  }

  bool IsCdRomDrive(char letter) override {
    // Builds a drive root such as "D:\".
    char root[] = {letter, ':', '\\', '\0'};
    return ::GetDriveTypeA(root) == DRIVE_CDROM;
  }

  std::string UserName() override {
    char buffer[257] = {};
    DWORD size = sizeof buffer;
    return ::GetUserNameA(buffer, &size) ? buffer : "";
  }

  std::string ComputerName() override {
    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof buffer;
    return ::GetComputerNameA(buffer, &size) ? buffer : "";
  }

  std::string UserDomain() override {
    win32::UniqueHandle token = QueryToken(false);
    if (!token) return {};
    std::vector<unsigned char> data = TokenInformation(token.get(), TokenUser);
    if (data.size() < sizeof(TOKEN_USER)) return {};
    PSID sid = reinterpret_cast<const TOKEN_USER*>(data.data())->User.Sid;
    char name[257] = {}, domain[257] = {};
    DWORD nameSize = sizeof name, domainSize = sizeof domain;
    SID_NAME_USE use;
    // The account's domain is resolved on the local machine from the process token's user SID. A
    // failed lookup gives empty.
    return ::LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use) ? domain : "";
  }

  std::string IisAnonymousUser(const std::string& host) override {
    std::function<std::string(const std::string&)> source;
    {
      std::lock_guard<std::mutex> guard(iisSourceLock);
      // The source is copied under the lock and called outside it. A slow lookup therefore does
      // not hold the mutex, and a source that calls SetIisAnonymousUserSource does not deadlock.
      source = iisSource;
    }
    return source ? source(host) : std::string();
  }

  bool IsWow64() override { return win32::IsWow64Process(); }
  bool IsTabletPc() override { return ::GetSystemMetrics(SM_TABLETPC) != 0; }
  bool IsMediaCenter() override { return ::GetSystemMetrics(SM_MEDIACENTER) != 0; }

  // The machine does not change while the setup runs: each test runs once.
  bool VMwarePresent() override { return Once(vmware_, VMwareBackdoorPresent); }
  bool VirtualPcPresent() override { return Once(virtualPc_, VirtualPcInstructionPresent); }
  bool MicrosoftBoard() override { return Once(board_, MicrosoftBaseBoard); }

  int ProcessorArchitecture() override {
    SYSTEM_INFO info = {};
    using Fn = void(WINAPI*)(LPSYSTEM_INFO);
    // Under WOW64, GetNativeSystemInfo reports the machine's architecture, for example 9 for x64
    // even in a 32-bit process. GetSystemInfo is used where that export is missing.
    if (auto native = Kernel32<Fn>("GetNativeSystemInfo"))
      native(&info);
    else
      ::GetSystemInfo(&info);
    return info.wProcessorArchitecture;
  }

 private:
  // The first call runs the test and stores the result. A false result is cached too, so the test
  // never repeats.
  static bool Once(std::optional<bool>& cached, bool (*test)()) {
    if (!cached) cached = test();
    return *cached;
  }

  std::optional<bool> vmware_, virtualPc_, board_;
};

}  // namespace

// GetVersion sets its high bit on the 95 family.
bool IsNtPlatform() { return (::GetVersion() & 0x80000000u) == 0; }

bool IsBuiltinGroupMember(uint32_t rid) {
  if (!IsNtPlatform()) return rid == kAdministratorsRid;  // the 95 family has no accounts: everyone administers
  // Unlike IsElevated and UserDomain, membership checks an impersonating thread's groups first.
  win32::UniqueHandle token = QueryToken(true);
  if (!token) return false;
  BuiltinSid group(rid);
  if (!group.get()) return false;
  std::vector<unsigned char> data = TokenInformation(token.get(), TokenGroups);
  if (data.size() < sizeof(TOKEN_GROUPS)) return false;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(data.data());
  // Any group entry with an equal SID counts. The group's attributes are not examined.
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (::EqualSid(groups->Groups[i].Sid, group.get())) return true;
  return false;
}

// Returns false on the 95 family, even though IsBuiltinGroupMember reports Administrators there.
bool PassesAdministratorTest() { return IsNtPlatform() && IsBuiltinGroupMember(kAdministratorsRid); }

void SetIisAnonymousUserSource(std::function<std::string(const std::string&)> source) {
  std::lock_guard<std::mutex> guard(iisSourceLock);
  iisSource = std::move(source);
}

SystemProbe& Win32Probe() {
  // A single probe serves the whole process, so the cached machine tests are shared across all
  // callers. Initialization of the static is thread-safe.
  static Win32SystemProbe probe;
  return probe;
}

void RegisterSystemInfoCommands(CommandTable& table) {
  // Registers the handlers against the Win32 probe first. BracketCommands then wraps the three
  // commands in the file-system bracket of the bitness mode.
  RegisterSystemInfoCommands(table, Win32Probe());
  BracketCommands(table, {"Get System Settings", "Get Folder Location", "Get OS or SP Level"});
}

}  // namespace qm
