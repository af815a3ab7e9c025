#include "win32/fresh_folder.h"

#include <windows.h>

#include "script/text.h"

namespace qm::win32 {

std::optional<std::string> CreateFreshFolder(const std::string& parent, const std::string& stem) {
  std::string base = WithTrailingBackslash(parent) + stem;
  for (int n = 1; n <= 10000; ++n) {
    std::string folder = base + std::to_string(n);
    // Creation fails for a name that exists in any form (folder, file, link), so the
    // folder returned is always one this call made.
    if (::CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qm::win32
