// A block of memory inside another process, for the common-control messages
// (tree view, list view) whose structures are passed by address: the system
// copies no data for them between processes, so the structure and its text
// buffer must live where the control can read and write them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "win32/handles.h"

namespace qm::uidriver {

class RemoteMemory {
 public:
  // Reserves size bytes in the process that owns window; throws
  // std::runtime_error when the process cannot be opened or has no room.
  RemoteMemory(HWND window, std::size_t size);
  ~RemoteMemory();
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  // The block's address in the other process.
  char* address() const { return static_cast<char*>(block_); }
  void Write(std::size_t offset, const void* data, std::size_t size);
  void Read(std::size_t offset, void* data, std::size_t size) const;
  // A NUL-terminated string stored at offset (at most max bytes).
  std::string ReadString(std::size_t offset, std::size_t max) const;

 private:
  win32::UniqueHandle process_;
  void* block_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qm::uidriver
