/*
 * Binds the run's InstallMachine and SourceListKeys interfaces to Win32 calls and the win32 helper
 * library. Each machine method wraps one system call or helper and reports failure as an empty
 * string or false rather than throwing. Win32SourceListKeys::Open first checks that the key can be
 * opened or created. It then returns a Win32RegistryValues that keeps only the root and key path,
 * which every read, listing and write passes to the helpers again.
 */
#include "msi/install_machine_win32.h"

#include <windows.h>

#include <vector>

#include "script/text.h"
#include "win32/files.h"
#include "win32/private_file.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace qm::msi {

namespace {

// Key under HKEY_LOCAL_MACHINE whose value names RemoveTempPackages matches against the product
// code.
constexpr const char* kTempPackagesKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages";

// GetVersion sets its high bit on 95-family systems, so a clear bit means the NT family; this
// decides both NtFamily and the value type Write uses.
bool IsNt() { return (::GetVersion() & 0x80000000u) == 0; }

class Win32RegistryValues : public RegistryValues {
 public:
  Win32RegistryValues(HKEY root, std::string key) : root_(root), key_(std::move(key)) {}
  // A missing value or one of a non-string type gives nullopt; trailing NULs of the raw data are
  // stripped, so "C:\Setup\" followed by two NULs reads as "C:\Setup\".
  std::optional<std::string> Read(const std::string& name) override {
    auto value = win32::ReadValue(root_, key_, name, 0);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
    std::string text = value->data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  std::vector<std::string> ValueNames() override { return win32::ValueNames(root_, key_, 0); }
  // The value gets a terminating NUL, which Read strips again.
  void Write(const std::string& name, const std::string& value) override {
    win32::WriteValue(root_, key_, name, IsNt() ? REG_EXPAND_SZ : REG_SZ, value + '\0', 0);
  }

 private:
  HKEY root_;
  std::string key_;
};

}  // namespace

// Per-machine lists live under HKEY_CLASSES_ROOT, per-user ones under HKEY_CURRENT_USER. A
// creating call asks only for setting values, otherwise only for querying. Any failure gives
// nullptr, so callers can tell a missing key; the handle k serves only this check.
std::unique_ptr<RegistryValues> Win32SourceListKeys::Open(bool machine, const std::string& productKey,
                                                          const std::string& subkey, bool create) {
  HKEY root = machine ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
  std::string key = WithoutTrailingBackslash(productKey + subkey);
  win32::RegKey k;
  LONG result = create ? win32::CreateKey(root, key, KEY_SET_VALUE, k) : win32::OpenKey(root, key, KEY_QUERY_VALUE, k);
  if (result != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32RegistryValues>(root, key);
}

void Win32InstallMachine::RemoveTempPackages(const std::string& upperProductCode) {
  // An empty code would be found in every name (find("") is 0) and delete every value, so it is
  // skipped; the match is case-sensitive, hence the upper-case code.
  if (upperProductCode.empty()) return;
  for (const std::string& name : win32::ValueNames(HKEY_LOCAL_MACHINE, kTempPackagesKey, 0))
    if (name.find(upperProductCode) != std::string::npos)
      win32::DeleteValue(HKEY_LOCAL_MACHINE, kTempPackagesKey, name, 0);
}

std::string Win32InstallMachine::ShortPath(const std::string& path) {
  char buffer[MAX_PATH] = {};
  DWORD n = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  // On success n is the length without the NUL; when the buffer is too small it is the size
  // needed, so both 0 and n >= MAX_PATH mean no short form.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(buffer, n);
}

bool Win32InstallMachine::FolderExists(const std::string& path) { return win32::FolderExists(path); }
bool Win32InstallMachine::PathExists(const std::string& path) { return win32::PathExists(path); }
void Win32InstallMachine::CreateFolder(const std::string& path) { win32::ForceDirectories(path); }

bool Win32InstallMachine::WritePrivateFile(const std::string& path, const std::string& content) {
  return win32::CreatePrivateFile(path, content);
}

void Win32InstallMachine::RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

std::string Win32InstallMachine::TempFolder() {
  char buffer[MAX_PATH + 1] = {};
  DWORD n = ::GetTempPathA(MAX_PATH + 1, buffer);
  // A zero or oversized length gives empty. Otherwise a trailing backslash is ensured, so a file
  // name can be appended directly, as RunInstallation does with the product code.
  return n == 0 || n > MAX_PATH ? std::string() : WithTrailingBackslash(std::string(buffer, n));
}

bool Win32InstallMachine::NtFamily() { return IsNt(); }

std::string Win32InstallMachine::QualifiedUser() {
  char user[256] = {};
  DWORD userSize = sizeof user;
  if (!::GetUserNameA(user, &userSize)) return {};
  std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
  DWORD sidSize = static_cast<DWORD>(sid.size());
  char domain[256] = {};
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  // Without the account lookup the bare user name is returned; the SID buffer only satisfies the
  // call and is discarded.
  if (!::LookupAccountNameA(nullptr, user, sid.data(), &sidSize, domain, &domainSize, &use)) return user;
  return std::string(domain) + "\\" + user;
}

std::string Win32InstallMachine::SystemMessage(unsigned code) { return win32::SystemText(code); }

std::string Win32InstallMachine::DateTime() {
  // Short date and time in the user's locale, joined by a blank; a failed format leaves its zeroed
  // buffer empty.
  char date[128] = {}, time[128] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  return std::string(date) + " " + time;
}

void Win32InstallMachine::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace qm::msi
