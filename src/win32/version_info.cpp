/*
 * Reads a file's whole version resource into a buffer and takes the fixed file version out of it,
 * splitting each 32-bit half into two 16-bit parts.
 */
#include "win32/version_info.h"

#include <windows.h>

namespace qm::win32 {

std::vector<unsigned char> VersionResource(const std::string& path) {
  DWORD handle = 0;
  DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &handle);
  // Size 0 means the file has no version resource or could not be read.
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return {};
  return data;
}

std::optional<std::array<uint16_t, 4>> FixedFileVersion(const std::string& path) {
  std::vector<unsigned char> data = VersionResource(path);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT size = 0;
  // The root block "\\" holds the fixed file information; a shorter block than the structure is
  // rejected.
  if (data.empty() || !::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &size) ||
      size < sizeof *info)
    return std::nullopt;
  // For example, MS 0x00010002 and LS 0x00030004 give {1, 2, 3, 4}.
  return std::array<uint16_t, 4>{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                                 HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

}  // namespace qm::win32
