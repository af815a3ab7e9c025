/*
 * Writes a string to a newly created, delete-on-close temporary file, then reads it back through
 * the same handle into the same buffer.
 */
#include "bootstrap/temp_handoff.h"

#include <windows.h>

#include "win32/handles.h"

namespace qm {

bool HandOffThroughFile(const std::string& folder, const std::string& stem, const std::string& ext,
                        std::string& data) {
  using win32::UniqueHandle;
  UniqueHandle file;
  // CREATE_NEW fails on a name that is taken. Only an "exists" error moves on to the next suffix,
  // up to "-999". Any other error stops the search.
  for (int n = 1; n < 1000 && !file; ++n) {
    std::string path = folder + stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ext;
    file.reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!file) return false;
  DWORD done = 0;
  // Chunks of at most 1 MiB fit in a DWORD. A write reporting 0 bytes is treated as failure so the
  // loop cannot spin.
  for (size_t at = 0; at < data.size(); at += done) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - at, 1u << 20));
    if (!::WriteFile(file.get(), data.data() + at, want, &done, nullptr) || done == 0) return false;
  }
  // The handle is rewound so the read-back starts at the first byte written.
  if (::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  // Reading overwrites data in place with the file's bytes, so the result is what the file holds.
  for (size_t at = 0; at < data.size(); at += done) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - at, 1u << 20));
    if (!::ReadFile(file.get(), data.data() + at, want, &done, nullptr) || done == 0) return false;
  }
  return true;
}

}  // namespace qm
