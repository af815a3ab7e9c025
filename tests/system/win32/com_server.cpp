// A self-registering library for the registration tests: DllRegisterServer writes
// the current folder it was called in under HKEY_CURRENT_USER, DllUnregisterServer
// removes the key. A file named "refuse" beside the library makes both fail, one
// named "crash" makes them crash.
#include <windows.h>

namespace {

constexpr char kKey[] = "Software\\QuillmereTest\\ComServer";

HMODULE self = nullptr;

bool Beside(const char* name) {
  char path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameA(self, path, MAX_PATH);
  while (n > 0 && path[n - 1] != '\\') --n;
  lstrcpyA(path + n, name);
  return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool Refused() {
  if (Beside("crash")) *static_cast<volatile int*>(nullptr) = 1;
  return Beside("refuse");
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  if (Refused()) return E_FAIL;
  HKEY key;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != 0)
    return E_FAIL;
  char folder[MAX_PATH] = {};
  DWORD n = ::GetCurrentDirectoryA(MAX_PATH, folder);
  ::RegSetValueExA(key, "Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), n + 1);
  ::RegCloseKey(key);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
  if (Refused()) return E_FAIL;
  return ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey) == 0 ? S_OK : S_FALSE;
}

