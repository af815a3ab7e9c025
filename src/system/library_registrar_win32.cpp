/*
 * Registers and unregisters type libraries, self-registering programs and self-registering
 * libraries. Each entry point first opens a RegistrationScope, which initialises OLE and switches
 * the current folder to the file's folder, and undoes both when it is destroyed. Type libraries
 * are loaded without registration and then either registered with their help folder or
 * unregistered through their attributes. Self-registration exports are called under a guard that
 * turns a crash into a failure.
 */
#include "system/library_registrar_win32.h"

#include <windows.h>
#include <oleauto.h>

#include "script/text.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/seh_guard.h"
#include "win32/system_library.h"
#include "win32/text.h"

namespace qm {

namespace {

// OLE for the thread and the file's folder as the current folder, both undone when
// the registration ends.
class RegistrationScope {
 public:
  // ole_ records whether OleInitialize succeeded, including S_FALSE when OLE is already
  // initialised on the thread, so that only a successful call is balanced by OleUninitialize.
  explicit RegistrationScope(const std::string& path) : ole_(SUCCEEDED(::OleInitialize(nullptr))) {
    char current[MAX_PATH] = {};
    DWORD n = ::GetCurrentDirectoryA(MAX_PATH, current);
    // A return of MAX_PATH or more means the buffer was too small; the folder is then not recorded
    // and so is not restored later.
    if (n > 0 && n < MAX_PATH) previous_ = current;
    std::string folder = ExtractFileDir(path);
    // A bare file name has no folder and leaves the current folder unchanged.
    if (!folder.empty()) ::SetCurrentDirectoryA(folder.c_str());
  }
  RegistrationScope(const RegistrationScope&) = delete;
  RegistrationScope& operator=(const RegistrationScope&) = delete;
  // Undone in reverse order: first the folder, then OLE.
  ~RegistrationScope() {
    if (!previous_.empty()) ::SetCurrentDirectoryA(previous_.c_str());
    if (ole_) ::OleUninitialize();
  }

 private:
  bool ole_;
  std::string previous_;
};

// A string the OLE automation calls allocated.
class Bstr {
 public:
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { ::SysFreeString(text_); }
  // Gives the address of the owned string for an out parameter; any string already held there is
  // not freed first.
  BSTR* Put() { return &text_; }
  // Copies with SysStringLen so embedded null characters are kept; a null string gives an empty
  // text.
  std::wstring Text() const { return text_ ? std::wstring(text_, ::SysStringLen(text_)) : std::wstring(); }

 private:
  BSTR text_ = nullptr;
};

// Uses the library's own help file (index -1 documents the library itself) to find the help
// folder. That is the path up to and including its last slash or backslash, and it is passed to
// RegisterTypeLib, or null when there is none.
bool RegisterLoaded(ITypeLib* library, const std::wstring& path) {
  Bstr helpFile;
  std::wstring helpFolder;
  if (SUCCEEDED(library->GetDocumentation(-1, nullptr, nullptr, nullptr, helpFile.Put()))) {
    std::wstring help = helpFile.Text();
    size_t slash = help.find_last_of(L"\\/");
    if (slash != std::wstring::npos) helpFolder = help.substr(0, slash + 1);
  }
  // Copied into a local because RegisterTypeLib takes a non-const string pointer.
  std::wstring file = path;
  return SUCCEEDED(::RegisterTypeLib(library, file.data(), helpFolder.empty() ? nullptr : helpFolder.data()));
}

// The self-registration export and what it returned, for a guarded call.
struct SelfRegistration {
  using Entry = HRESULT(STDAPICALLTYPE*)();
  Entry entry;
  HRESULT result;
};

void CallEntry(void* context) {
  auto* call = static_cast<SelfRegistration*>(context);
  // result is written only when the export returns; a crash leaves the E_FAIL that the caller set.
  call->result = call->entry();
}

bool UnregisterLoaded(ITypeLib* library) {
  using UnRegister = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
  // UnRegisterTypeLib is looked up at run time, and the call fails when oleaut32 does not export
  // it.
  win32::Library oleaut = win32::LoadSystemLibrary("oleaut32.dll");
  auto unregister = oleaut.Function<UnRegister>("UnRegisterTypeLib");
  if (!unregister) return false;
  TLIBATTR* attributes = nullptr;
  if (FAILED(library->GetLibAttr(&attributes)) || !attributes) return false;
  HRESULT hr = unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                          attributes->syskind);
  // The attributes are released before the result is returned; the early returns above have
  // nothing to release.
  library->ReleaseTLibAttr(attributes);
  return SUCCEEDED(hr);
}

}  // namespace

bool Win32LibraryRegistrar::TypeLibrary(const std::string& path, bool registering) {
  // A missing file fails before OLE is touched or the current folder is changed.
  if (!win32::FileExists(path)) return false;
  RegistrationScope scope(path);
  std::wstring wide = win32::Widen(path);
  win32::ComPtr<ITypeLib> library;
  // Loading alone must not register: unregistering loads the library too.
  if (FAILED(::LoadTypeLibEx(wide.c_str(), REGKIND_NONE, library.Put())) || !library) return false;
  return registering ? RegisterLoaded(library.get(), wide) : UnregisterLoaded(library.get());
}

bool Win32LibraryRegistrar::StartProgram(const std::string& path, const std::string& commandLine) {
  RegistrationScope scope(path);
  // CreateProcessA may write into the command-line buffer, so it is given a writable copy.
  std::string line = commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The application is named apart from its command line, and inherits no handles.
  if (!::CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

bool Win32LibraryRegistrar::SelfRegister(const std::string& path, bool registering) {
  RegistrationScope scope(path);
  win32::Library library(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  auto entry = library.Function<SelfRegistration::Entry>(registering ? "DllRegisterServer" : "DllUnregisterServer");
  if (!entry) return false;
  // A library that crashes in its registration fails it, and the setup goes on.
  SelfRegistration call{entry, E_FAIL};
  // Succeeds only when the export returned without crashing and gave exactly S_OK; S_FALSE counts
  // as a failure.
  return win32::CallGuarded(CallEntry, &call).completed && call.result == S_OK;
}

}  // namespace qm
