/*
 * Detects WOW64 once per process and switches file-system redirection off per thread for the life
 * of a bracket, with the WOW64 calls looked up in kernel32 at run time.
 */
#include "win32/fs_redirection.h"

#include <windows.h>

namespace qm::win32 {

namespace {

// Marks a thread whose redirection is already off, so nested brackets leave the revert to the
// outer one.
thread_local bool bracketOpen = false;

template <typename F>
F Kernel32(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

bool IsWow64Process() {
  static const bool wow64 = [] {
    auto fn = Kernel32<BOOL(WINAPI*)(HANDLE, PBOOL)>("IsWow64Process");
    BOOL result = FALSE;
    return fn && fn(::GetCurrentProcess(), &result) && result;
  }();
  return wow64;
}

FsRedirectionBracket::FsRedirectionBracket(const std::string& bitnessMode) {
  if (bitnessMode == "Win32" || bracketOpen || !IsWow64Process()) return;
  auto disable = Kernel32<BOOL(WINAPI*)(PVOID*)>("Wow64DisableWow64FsRedirection");
  // active_ is set only when disabling succeeded, so the destructor reverts only what this bracket
  // changed.
  if (disable && disable(&cookie_)) active_ = bracketOpen = true;
}

FsRedirectionBracket::~FsRedirectionBracket() {
  if (!active_) return;
  auto revert = Kernel32<BOOL(WINAPI*)(PVOID)>("Wow64RevertWow64FsRedirection");
  if (revert) revert(cookie_);
  bracketOpen = false;
}

unsigned long RegistryViewFlag(const std::string& bitnessMode) {
  if (!IsWow64Process()) return 0;
  return bitnessMode == "Win32" ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

}  // namespace qm::win32
