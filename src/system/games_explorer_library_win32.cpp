// The setup's own Games Explorer library: the installation entry points of a game
// definition binary over the platform's game explorer interface. Windows 7 and
// later register and remove a game by its binary alone; Windows Vista registers it
// and is told to remove it by the instance the platform recorded for the binary.
// No exception leaves an export.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>

#include "script/text.h"
#include "win32/com_values.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm {

// The game explorer interfaces, as this library calls them. They stay outside
// an unnamed namespace: the compiler would take the classes declared there for a
// closed hierarchy without implementations and turn the calls into traps.
struct GameExplorer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR binary, BSTR folder, int scope, GUID* instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR binary, BOOL* access) = 0;
};

struct GameExplorer2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InstallGame(LPCWSTR binary, LPCWSTR folder, int scope) = 0;
  virtual HRESULT STDMETHODCALLTYPE UninstallGame(LPCWSTR binary) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckAccess(LPCWSTR binary, BOOL* access) = 0;
};

namespace {

constexpr CLSID kGameExplorer = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
constexpr IID kIidGameExplorer = {0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};
constexpr IID kIidGameExplorer2 = {0x86874AA7, 0xA1ED, 0x450D, {0xA7, 0xEB, 0xB8, 0x9E, 0x20, 0xB2, 0xFF, 0xF3}};

// Where the platform records the games it knows: one key per instance below the
// all-users key and each user's, with the binary the game was registered from.
constexpr const char* kGameUx = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameUX";

template <typename I>
bool Create(const IID& iid, win32::ComPtr<I>& out) {
  return SUCCEEDED(::CoCreateInstance(kGameExplorer, nullptr, CLSCTX_INPROC_SERVER, iid, out.PutVoid())) && out;
}

std::string SubkeyName(HKEY key, DWORD index) {
  char name[256];
  DWORD size = sizeof name;
  return ::RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS
             ? std::string(name, size)
             : std::string();
}

// The instance recorded for a binary; false when there is none.
bool FindInstance(const std::string& binary, GUID& instance) {
  win32::RegKey games;
  if (games.Open(HKEY_LOCAL_MACHINE, kGameUx, KEY_READ) != ERROR_SUCCESS) return false;
  for (DWORD i = 0;; ++i) {
    std::string scope = SubkeyName(games.get(), i);
    if (scope.empty()) return false;
    win32::RegKey scopeKey;
    if (scopeKey.Open(games.get(), scope.c_str(), KEY_READ) != ERROR_SUCCESS) continue;
    for (DWORD j = 0;; ++j) {
      std::string id = SubkeyName(scopeKey.get(), j);
      if (id.empty()) break;
      char path[MAX_PATH * 2] = {};
      DWORD size = sizeof path - 1;
      if (::RegGetValueA(scopeKey.get(), id.c_str(), "ConfigGDFBinaryPath", RRF_RT_REG_SZ, nullptr, path, &size) !=
              ERROR_SUCCESS ||
          !EqualsNoCase(path, binary))
        continue;
      if (SUCCEEDED(::CLSIDFromString(win32::Widen(id).c_str(), &instance))) return true;
    }
  }
}

HRESULT Install(const std::wstring& binary, const std::wstring& folder, int scope) {
  win32::ComScope com;
  win32::ComPtr<GameExplorer2> explorer2;
  if (Create(kIidGameExplorer2, explorer2)) return explorer2->InstallGame(binary.c_str(), folder.c_str(), scope);
  win32::ComPtr<GameExplorer> explorer;
  if (!Create(kIidGameExplorer, explorer)) return REGDB_E_CLASSNOTREG;
  win32::Bstr b(binary.c_str()), f(folder.c_str());
  GUID instance = GUID_NULL;
  return explorer->AddGame(b.get(), f.get(), scope, &instance);
}

HRESULT Uninstall(const std::wstring& binary) {
  win32::ComScope com;
  win32::ComPtr<GameExplorer2> explorer2;
  if (Create(kIidGameExplorer2, explorer2)) return explorer2->UninstallGame(binary.c_str());
  win32::ComPtr<GameExplorer> explorer;
  if (!Create(kIidGameExplorer, explorer)) return REGDB_E_CLASSNOTREG;
  GUID instance;
  if (!FindInstance(win32::Narrow(binary), instance)) return S_FALSE;
  return explorer->RemoveGame(instance);
}

template <typename Work>
HRESULT Guarded(Work work) {
  try {
    return work();
  } catch (...) {
    return E_FAIL;
  }
}

std::wstring Wide(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }
std::wstring Wide(const char* text) { return text ? win32::Widen(text) : std::wstring(); }

}  // namespace

}  // namespace qm

using namespace qm;

extern "C" {

HRESULT __stdcall GameExplorerInstallW(const wchar_t* binary, const wchar_t* folder, int scope) {
  return Guarded([&] { return Install(Wide(binary), Wide(folder), scope); });
}

HRESULT __stdcall GameExplorerUninstallW(const wchar_t* binary) {
  return Guarded([&] { return Uninstall(Wide(binary)); });
}

HRESULT __stdcall GameExplorerInstallA(const char* binary, const char* folder, int scope) {
  return Guarded([&] { return Install(Wide(binary), Wide(folder), scope); });
}

HRESULT __stdcall GameExplorerUninstallA(const char* binary) {
  return Guarded([&] { return Uninstall(Wide(binary)); });
}

// Custom-action entry points of an installer package. The engine registers games
// itself; a package that calls these gets "not supported" and no change.
UINT __stdcall GameExplorerInstallUsingMSI(unsigned long) { return ERROR_CALL_NOT_IMPLEMENTED; }
UINT __stdcall GameExplorerUninstallUsingMSI(unsigned long) { return ERROR_CALL_NOT_IMPLEMENTED; }
UINT __stdcall GameExplorerSetMSIProperties(unsigned long) { return ERROR_CALL_NOT_IMPLEMENTED; }

}  // extern "C"
