/*
 * Opens the process that owns a window with rights to reserve, read and write its memory, commits
 * one read-write block there, and releases it in the destructor. Write and Read check the range
 * against the block size first, throwing std::logic_error when it does not fit and
 * std::runtime_error when the copy fails or is short.
 */
#include "remote_memory.h"

#include <stdexcept>
#include <vector>

#include "win32/text.h"

namespace qm::uidriver {

RemoteMemory::RemoteMemory(HWND window, std::size_t size) : size_(size) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  process_.reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
  if (!process_) throw std::runtime_error("cannot open the process of the window: " + win32::ErrorText(::GetLastError()));
  block_ = ::VirtualAllocEx(process_.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!block_) throw std::runtime_error("cannot reserve memory in the window's process: " + win32::ErrorText(::GetLastError()));
}

RemoteMemory::~RemoteMemory() {
  // A size of 0 with MEM_RELEASE frees the whole block that VirtualAllocEx reserved.
  if (block_) ::VirtualFreeEx(process_.get(), block_, 0, MEM_RELEASE);
}

void RemoteMemory::Write(std::size_t offset, const void* data, std::size_t size) {
  // For example, a 64-byte block with offset 60 and size 8 gives 68 > 64, so it throws before
  // anything is copied.
  if (offset + size > size_) throw std::logic_error("write past the end of a remote block");
  SIZE_T done = 0;
  if (!::WriteProcessMemory(process_.get(), address() + offset, data, size, &done) || done != size)
    throw std::runtime_error("cannot write to the window's process: " + win32::ErrorText(::GetLastError()));
}

void RemoteMemory::Read(std::size_t offset, void* data, std::size_t size) const {
  if (offset + size > size_) throw std::logic_error("read past the end of a remote block");
  SIZE_T done = 0;
  if (!::ReadProcessMemory(process_.get(), address() + offset, data, size, &done) || done != size)
    throw std::runtime_error("cannot read from the window's process: " + win32::ErrorText(::GetLastError()));
}

std::string RemoteMemory::ReadString(std::size_t offset, std::size_t max) const {
  // The extra zero byte ends the string even when none of the max bytes read is NUL. All max bytes
  // are read, so offset + max must fit in the block.
  std::vector<char> buffer(max + 1, '\0');
  Read(offset, buffer.data(), max);
  return std::string(buffer.data());
}

}  // namespace qm::uidriver
