#include "bootstrap/installer_cache.h"

#include <windows.h>
#include <shlobj.h>

#include "script/variables.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace qm {

namespace {

std::string RegisteredCacheFolder(HKEY hive, const std::string& productCode) {
  win32::RegKey key;
  if (key.Open(hive, (std::string(kIdentCacheKey) + productCode).c_str(), KEY_READ) != ERROR_SUCCESS) return {};
  char buffer[MAX_PATH * 2] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  if (::RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  return buffer;
}

std::string ShellFolder(int csidl) {
  char buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return buffer;
}

}  // namespace

std::string CacheBase(const TVariableManager& vars, const std::string& productCode, const std::string& revisionCode,
                      bool allUsers) {
  std::string override = vars.Get("OVERRIDECACHE");
  if (!override.empty()) return WithTrailingBackslash(override);

  std::string registered = RegisteredCacheFolder(HKEY_LOCAL_MACHINE, productCode);
  if (registered.empty() || !win32::FolderExists(registered))
    registered = RegisteredCacheFolder(HKEY_CURRENT_USER, productCode);
  if (!registered.empty()) {
    std::string folder = WithoutTrailingBackslash(registered);
    if (ExtractFileName(folder) == revisionCode) return ExtractFileDir(folder);
  }

  std::string base = allUsers ? ShellFolder(CSIDL_COMMON_APPDATA) : ShellFolder(CSIDL_LOCAL_APPDATA);
  if (base.empty() && !allUsers) base = ShellFolder(CSIDL_APPDATA);
  if (base.empty()) {
    std::string desktop = WithoutTrailingBackslash(ShellFolder(CSIDL_DESKTOPDIRECTORY));
    base = ExtractFileDir(desktop) + "Application Data\\";
  }
  return WithTrailingBackslash(base);
}

}  // namespace qm
