// The registry of the Windows build: reads and deletes in the registry view of the
// script's bitness mode.
#include <windows.h>

#include <vector>

#include "commands/bracketed_commands_win32.h"
#include "commands/file_platform.h"
#include "commands/registry_commands.h"
#include "commands/xml_commands.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace qm {

namespace {

// What "Delete Registry" opens a key with: read, write and delete rights.
constexpr REGSAM kDeleteAccess = 0x2001F;

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users:
      return HKEY_USERS;
    case RegistryRoot::CurrentConfig:
      return HKEY_CURRENT_CONFIG;
  }
  return HKEY_CURRENT_USER;
}

// Deletes one key without sub-keys in a view; RegDeleteKeyExA exists from 64-bit
// Windows XP on, and without it there is only one view.
LONG DeleteKeyInView(HKEY root, const std::string& key, REGSAM view) {
  using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = reinterpret_cast<DeleteKeyEx>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (deleteKeyEx) return deleteKeyEx(root, key.c_str(), view, 0);
  return ::RegDeleteKeyA(root, key.c_str());
}

// The names of a key's sub-keys.
std::vector<std::string> SubKeys(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG result = ::RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_MORE_DATA) continue;  // longer than a key name may be
    if (result != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Deletes key and everything below it, deepest first, all in the same view.
void DeleteTree(HKEY root, const std::string& key, REGSAM view) {
  win32::RegKey opened;
  if (opened.Open(root, key.c_str(), KEY_READ | view) != ERROR_SUCCESS) return;
  std::vector<std::string> children = SubKeys(opened.get());
  opened.Close();
  for (const std::string& child : children) DeleteTree(root, key + "\\" + child, view);
  DeleteKeyInView(root, key, view);
}

class Win32RegistryPlatform : public RegistryPlatform {
 public:
  RegistryValue Read(RegistryRoot root, const std::string& key, const std::string& name,
                     const std::string& bitnessMode) override {
    win32::RegKey opened;
    if (opened.Open(RootKey(root), key.c_str(), KEY_READ | win32::RegistryViewFlag(bitnessMode)) != ERROR_SUCCESS)
      return {RegistryValue::Status::NoKey, 0, {}};
    RegistryValue value;
    DWORD size = 0;
    LONG result = ::RegQueryValueExA(opened.get(), name.c_str(), nullptr, nullptr, nullptr, &size);
    // The value may grow between asking its size and reading it.
    for (int attempt = 0; attempt < 4 && (result == ERROR_SUCCESS || result == ERROR_MORE_DATA); ++attempt) {
      value.data.assign(size, '\0');
      DWORD type = 0;
      result = ::RegQueryValueExA(opened.get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(value.data.data()), &size);
      if (result == ERROR_SUCCESS) {
        value.data.resize(size);
        value.type = type;
        return value;
      }
    }
    if (result == ERROR_FILE_NOT_FOUND) return {RegistryValue::Status::NoValue, 0, {}};
    return {RegistryValue::Status::ReadError, 0, {}};
  }

  void DeleteValue(RegistryRoot root, const std::string& key, const std::string& name,
                   const std::string& bitnessMode) override {
    win32::RegKey opened;
    if (opened.Open(RootKey(root), key.c_str(), kDeleteAccess | win32::RegistryViewFlag(bitnessMode)) ==
        ERROR_SUCCESS)
      ::RegDeleteValueA(opened.get(), name.c_str());
  }

  void DeleteKeyTree(RegistryRoot root, const std::string& key, const std::string& bitnessMode) override {
    if (key.empty()) return;
    DeleteTree(RootKey(root), key, win32::RegistryViewFlag(bitnessMode));
  }
};

}  // namespace

RegistryPlatform& SystemRegistryPlatform() {
  static Win32RegistryPlatform platform;
  return platform;
}

void RegisterRegistryCommands(CommandTable& table) {
  RegisterRegistryCommands(table, SystemRegistryPlatform(), SystemFilePlatform());
  RegisterXmlCommands(table, SystemFilePlatform(), SystemXmlEngine());
  BracketCommands(table, {"Get INI File Settings", "Get XML File Settings", "Evaluate XPath Query", "Edit XML File"});
}

}  // namespace qm
