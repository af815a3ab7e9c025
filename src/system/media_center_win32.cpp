/*
 * Writes, checks and deletes keys below HKEY_LOCAL_MACHINE for Media Center entries, choosing the
 * registry view from the bitness mode on each call. Each method opens its own key and closes it at
 * scope end, so the methods share no state and need no call order.
 */
#include "system/media_center_win32.h"

#include <windows.h>

#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace qm {

namespace {

// KEY_READ with value writes and subkey creation.
constexpr REGSAM kWriteAccess = 0x2001F;

using RegDeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

}  // namespace

bool Win32MediaCenterRegistry::WriteKey(const std::string& bitnessMode, const std::string& key,
                                        const std::vector<MediaCenterValue>& values) {
  win32::RegKey handle;
  REGSAM view = win32::RegistryViewFlag(bitnessMode);
  if (handle.Create(HKEY_LOCAL_MACHINE, key.c_str(), kWriteAccess | view) != ERROR_SUCCESS) return false;
  // A value that cannot be written leaves the others: nothing is reported.
  for (const MediaCenterValue& value : values) {
    // Strings are stored as REG_SZ with the terminating NUL counted, hence size() + 1: a
    // 5-character text writes 6 bytes.
    if (const std::string* text = std::get_if<std::string>(&value.data)) {
      ::RegSetValueExA(handle.get(), value.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                       static_cast<DWORD>(text->size() + 1));
    } else {
      // The number is copied into a DWORD so that exactly four bytes of the registry's own type
      // are written.
      DWORD number = std::get<uint32_t>(value.data);
      ::RegSetValueExA(handle.get(), value.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
    }
  }
  return true;
}

bool Win32MediaCenterRegistry::KeyExists(const std::string& bitnessMode, const std::string& key) {
  win32::RegKey handle;
  return handle.Open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ | win32::RegistryViewFlag(bitnessMode)) ==
         ERROR_SUCCESS;
}

void Win32MediaCenterRegistry::DeleteKey(const std::string& bitnessMode, const std::string& key) {
  // RegDeleteKeyExA is looked up at run time; where advapi32 lacks it, RegDeleteKeyA deletes in
  // the default view, since it takes no view flag.
  auto deleteEx = reinterpret_cast<RegDeleteKeyExFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (deleteEx)
    deleteEx(HKEY_LOCAL_MACHINE, key.c_str(), win32::RegistryViewFlag(bitnessMode), 0);
  else
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

}  // namespace qm
