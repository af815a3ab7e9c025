/*
 * Binds the network-management functions of netapi32.dll once per process and supplies the error
 * and buffer helpers built on that binding.
 */
#include "system/netapi_win32.h"

#include "script/script_error.h"
#include "win32/system_library.h"

namespace qm {

const NetApi& BoundNetApi() {
  // A function-local static: the lambda runs on the first call only, and every later call returns
  // the same table.
  static const NetApi api = [] {
    NetApi a;
    // Kept loaded for the rest of the process, like the functions taken from it.
    static win32::Library library = win32::LoadSystemLibrary("netapi32.dll");
    a.userAdd = library.Function<decltype(a.userAdd)>("NetUserAdd");
    a.userDel = library.Function<decltype(a.userDel)>("NetUserDel");
    a.localGroupAdd = library.Function<decltype(a.localGroupAdd)>("NetLocalGroupAdd");
    a.localGroupDel = library.Function<decltype(a.localGroupDel)>("NetLocalGroupDel");
    a.localGroupAddMembers = library.Function<decltype(a.localGroupAddMembers)>("NetLocalGroupAddMembers");
    a.shareAdd = library.Function<decltype(a.shareAdd)>("NetShareAdd");
    a.shareDel = library.Function<decltype(a.shareDel)>("NetShareDel");
    a.shareGetInfo = library.Function<decltype(a.shareGetInfo)>("NetShareGetInfo");
    a.bufferFree = library.Function<decltype(a.bufferFree)>("NetApiBufferFree");
    return a;
  }();
  return api;
}

void ThrowMissingNetFunction(const char* name) {
  throw ScriptError(std::string("The function ") + name + " of netapi32.dll is not available.");
}

NetBuffer::~NetBuffer() {
  // The buffer is freed through the process's binding; when NetApiBufferFree could not be bound,
  // the buffer is left.
  if (buffer_ && BoundNetApi().bufferFree) BoundNetApi().bufferFree(buffer_);
}

}  // namespace qm
