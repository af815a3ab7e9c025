/*
 * Reads the framework's registry facts from HKEY_LOCAL_MACHINE with the ANSI registry functions,
 * and builds the process's single locator on top of them.
 */
#include "system/dotnet_framework_win32.h"

#include <windows.h>

#include <mutex>

#include "win32/handles.h"

namespace qm {

namespace {

constexpr char kFrameworkKey[] = "SOFTWARE\\Microsoft\\.NETFramework";

}  // namespace

std::string Win32FrameworkRegistry::InstallRoot() {
  win32::RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kFrameworkKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return {};
  char value[MAX_PATH + 1] = {};
  // The buffer has one char more than size allows and is zeroed, so a value stored without a
  // terminator still ends in a null.
  DWORD size = MAX_PATH, type = 0;
  if (::RegQueryValueExA(key.get(), "InstallRoot", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  // strnlen stops at the first null or at the bytes actually returned.
  return std::string(value, strnlen(value, size));
}

bool Win32FrameworkRegistry::PolicyKeyExists(std::string_view policy) {
  win32::RegKey key;
  std::string path = std::string(kFrameworkKey) + "\\Policy\\" + std::string(policy);
  // Only whether the key opens is tested.
  return key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

FrameworkLocator& SystemFrameworkLocator() {
  // Function-local statics are built on the first call; the registry is built first, so it is
  // destroyed after the locator that refers to it.
  static Win32FrameworkRegistry registry;
  static FrameworkLocator locator(registry);
  return locator;
}

}  // namespace qm
