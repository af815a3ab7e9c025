// A stand-in for a framework's Fusion.dll: CreateAssemblyCache hands out a cache
// that writes every call, with its flags and reference, to "fusion.log" beside the
// library. An assembly whose name starts with "Present" is uninstalled; any other
// is reported as not installed.
#include <windows.h>
#include <initguid.h>
#include <fusion.h>

#include <cstdio>
#include <string>

namespace {

// Captured in DllMain so that Log finds the library's own folder, not the host program's.
HMODULE self = nullptr;

// Appends one UTF-8 line to "fusion.log". The module path is cut back to its last backslash and
// the file name is put in place. If the file cannot be opened, the line is dropped silently.
void Log(const std::wstring& line) {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(self, path, MAX_PATH);
  while (n > 0 && path[n - 1] != L'\\') --n;
  lstrcpyW(path + n, L"fusion.log");
  if (FILE* f = _wfopen(path, L"ab")) {
    // The first call measures the converted length including the terminator. The string is sized
    // one less, because std::string keeps its own terminator, so the second call can write size
    // bytes in place.
    int size = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? size - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::fprintf(f, "%s\n", utf8.c_str());
    std::fclose(f);
  }
}

// Formats a reference as cbSize|flags|scheme GUID|identifier|non-canonical data. Null strings
// become empty fields, so the log shows exactly what the caller passed.
std::wstring Reference(LPCFUSION_INSTALL_REFERENCE ref) {
  if (!ref) return L"no reference";
  wchar_t scheme[64] = {};
  ::StringFromGUID2(ref->guidScheme, scheme, 64);
  return std::to_wstring(ref->cbSize) + L"|" + std::to_wstring(ref->dwFlags) + L"|" + scheme + L"|" +
         (ref->szIdentifier ? ref->szIdentifier : L"") + L"|" +
         (ref->szNonCannonicalData ? ref->szNonCannonicalData : L"");
}

// The reference count starts at 1, for the pointer CreateAssemblyCache hands out. The final
// Release logs "Release" before deleting, so a test can see that the caller let go.
class Cache final : public IAssemblyCache {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IAssemblyCache) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      Log(L"Release");
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE UninstallAssembly(DWORD flags, LPCWSTR name, LPCFUSION_INSTALL_REFERENCE ref,
                                              ULONG* disposition) override {
    Log(L"Uninstall|" + std::to_wstring(flags) + L"|" + name + L"|" + Reference(ref));
    // rfind at position 0 is a prefix test: the name is found only if it starts with "Present".
    bool present = std::wstring(name).rfind(L"Present", 0) == 0;
    // The disposition pointer is optional, so it is written only when given.
    if (disposition)
      *disposition = present ? IASSEMBLYCACHE_UNINSTALL_DISPOSITION_UNINSTALLED
                             : IASSEMBLYCACHE_UNINSTALL_DISPOSITION_ALREADY_UNINSTALLED;
    return present ? S_OK : S_FALSE;
  }
  // The cache members nothing here calls answer E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE QueryAssemblyInfo(DWORD, LPCWSTR, ASSEMBLY_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateAssemblyCacheItem(DWORD, PVOID, IAssemblyCacheItem**, LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateAssemblyScavenger(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InstallAssembly(DWORD flags, LPCWSTR path, LPCFUSION_INSTALL_REFERENCE ref) override {
    Log(L"Install|" + std::to_wstring(flags) + L"|" + path + L"|" + Reference(ref));
    // Install is always logged first. It then succeeds only if the path exists and otherwise
    // returns the file-not-found HRESULT.
    return ::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
  }

 private:
  ULONG refs_ = 1;
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI CreateAssemblyCache(IAssemblyCache** cache, DWORD reserved) {
  // A null out-pointer or a non-zero reserved value is rejected before anything is allocated.
  if (!cache || reserved != 0) return E_INVALIDARG;
  *cache = new Cache;
  return S_OK;
}
