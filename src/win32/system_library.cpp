/*
 * Builds the library's full path inside the system folder and loads it from there.
 */
#include "win32/system_library.h"

#include <string>

namespace qm::win32 {

Library LoadSystemLibrary(const char* name) {
  char folder[MAX_PATH] = {};
  UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  // A failed or truncated folder lookup yields an empty Library.
  if (n == 0 || n >= MAX_PATH) return Library();
  std::string path = std::string(folder) + "\\" + name;
  return Library(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace qm::win32
