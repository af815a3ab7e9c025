/*
 * Restricts where libraries are loaded from: process-wide to the system folder when the loader has
 * search flags, and per call by full system-folder path otherwise. Library::LoadSystem builds on
 * LoadSystemLibrary.
 */
#include "win32/library_search.h"

#include <string>

#include "win32/handles.h"

namespace qm::win32 {

namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// Present on Windows 8 and on Windows 7 with its library-loading update.
bool HasSearchFlags() {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  return kernel && ::GetProcAddress(kernel, "SetDefaultDllDirectories") != nullptr;
}

}  // namespace

void LoadLibrariesFromSystemFolderOnly() {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  using SetDefault = BOOL(WINAPI*)(DWORD);
  auto setDefault = reinterpret_cast<SetDefault>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  // The flag is passed only when the function exists; without it the default search order stays.
  if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Older systems: at least the current folder leaves the search.
  ::SetDllDirectoryA("");
}

HMODULE LoadSystemLibrary(const char* name) {
  if (HasSearchFlags()) return ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  char folder[MAX_PATH] = {};
  UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  // A zero length is a failure, and one of MAX_PATH or more means the folder did not fit the
  // buffer; both give null.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::string path = std::string(folder) + "\\" + name;
  return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

Library Library::LoadSystem(const char* name) { return Library(LoadSystemLibrary(name)); }

}  // namespace qm::win32
