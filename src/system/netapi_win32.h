// The network-management functions of netapi32.dll, looked up on first use and kept
// for the rest of the run.
#pragma once

#include <windows.h>
#include <lm.h>

namespace qm {

struct NetApi {
  decltype(&::NetUserAdd) userAdd = nullptr;
  decltype(&::NetUserDel) userDel = nullptr;
  decltype(&::NetLocalGroupAdd) localGroupAdd = nullptr;
  decltype(&::NetLocalGroupDel) localGroupDel = nullptr;
  decltype(&::NetLocalGroupAddMembers) localGroupAddMembers = nullptr;
  decltype(&::NetShareAdd) shareAdd = nullptr;
  decltype(&::NetShareDel) shareDel = nullptr;
  decltype(&::NetShareGetInfo) shareGetInfo = nullptr;
  decltype(&::NetApiBufferFree) bufferFree = nullptr;
};

// The process's binding; a function the library lacks stays null.
const NetApi& BoundNetApi();

// The account functions: a missing library or function is a run-time error of the
// script (ScriptError naming the function).
[[noreturn]] void ThrowMissingNetFunction(const char* name);
template <typename F>
F RequireNetFunction(F f, const char* name) {
  if (!f) ThrowMissingNetFunction(name);
  return f;
}

// Buffers the network-management functions allocate, freed once.
class NetBuffer {
 public:
  NetBuffer() = default;
  NetBuffer(const NetBuffer&) = delete;
  NetBuffer& operator=(const NetBuffer&) = delete;
  ~NetBuffer();
  LPBYTE* Put() { return &buffer_; }
  LPBYTE get() const { return buffer_; }

 private:
  LPBYTE buffer_ = nullptr;
};

}  // namespace qm
