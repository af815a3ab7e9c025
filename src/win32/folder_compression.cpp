/*
 * Sets or clears NTFS compression on one file or folder by opening it for read and write and
 * sending the set-compression control code.
 */
#include "win32/folder_compression.h"

#include <windows.h>
#include <winioctl.h>

#include "win32/handles.h"

namespace qm::win32 {

void ApplyCompression(const std::string& path, bool on) {
  // Backup semantics let a folder be opened like a file.
  UniqueHandle handle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A path that cannot be opened, for example one that is missing or denied, is skipped silently.
  if (!handle) return;
  USHORT format = on ? COMPRESSION_FORMAT_LZNT1 : COMPRESSION_FORMAT_NONE;
  DWORD returned = 0;
  ::DeviceIoControl(handle.get(), FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr);
}

}  // namespace qm::win32
