// Functions of system libraries bound on their first call, from the system
// folder, instead of imported at load time: a library that is not among the
// system's known ones would be looked for beside the program first, where a file
// of that name in a downloads folder would run inside an elevated setup. Each
// function defined with QM_LATE carries the name the import library would have
// given it, and its import slot's name, so that the import library is never pulled
// in. Only for libraries that call back through no window procedure.
#pragma once

#include <windows.h>

#include <string>

namespace qm::win32 {

// The address of name in the system folder's library, loaded once per function
// and kept for the life of the process; nullptr when either is missing.
inline void* BoundProc(const char* library, const char* name) {
  char folder[MAX_PATH] = {};
  UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::string path = std::string(folder) + "\\" + library;
  HMODULE module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return module ? reinterpret_cast<void*>(::GetProcAddress(module, name)) : nullptr;
}

}  // namespace qm::win32

// QM_LATE(return type, name, stdcall argument bytes, library, value when missing,
//         (parameters), (arguments))
#define QM_LATE_SIGNATURE(ret, name, bytes, params)                                \
  extern "C" ret WINAPI Late_##name params __asm__("_" #name "@" #bytes);         \
  extern "C" void* const Imp_##name __asm__("__imp__" #name "@" #bytes);          \
  void* const Imp_##name = reinterpret_cast<void*>(&Late_##name);

#define QM_LATE(ret, name, bytes, library, missing, params, args)                  \
  QM_LATE_SIGNATURE(ret, name, bytes, params)                                      \
  ret WINAPI Late_##name params {                                                  \
    using Fn = ret(WINAPI*) params;                                                \
    static const Fn real = reinterpret_cast<Fn>(qm::win32::BoundProc(library, #name)); \
    if (!real) {                                                                   \
      ::SetLastError(ERROR_PROC_NOT_FOUND);                                        \
      return missing;                                                              \
    }                                                                              \
    return real args;                                                              \
  }

#define QM_LATE_VOID(name, bytes, library, params, args)                          \
  QM_LATE_SIGNATURE(void, name, bytes, params)                                     \
  void WINAPI Late_##name params {                                                 \
    using Fn = void(WINAPI*) params;                                               \
    static const Fn real = reinterpret_cast<Fn>(qm::win32::BoundProc(library, #name)); \
    if (real) real args;                                                           \
  }
