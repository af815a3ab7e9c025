#include "system/system_restore_win32.h"

#include <windows.h>

#include <cstring>
#include <mutex>

#include "script/text.h"
#include "win32/seh_guard.h"

namespace qm {

namespace {

// The two records of the restore-point functions, byte-packed as the library
// reads them.
#pragma pack(push, 1)
struct RestorePointInfo {
  DWORD eventType;
  DWORD restorePointType;
  INT64 sequenceNumber;
  CHAR description[kRestoreDescriptionField];
};
struct RestoreStatus {
  DWORD status;
  INT64 sequenceNumber;
};
#pragma pack(pop)
static_assert(sizeof(RestorePointInfo) == 80 && sizeof(RestoreStatus) == 12);

using SetRestorePointFn = BOOL(WINAPI*)(RestorePointInfo*, RestoreStatus*);
using RemoveRestorePointFn = DWORD(WINAPI*)(DWORD);

struct SetCall {
  SetRestorePointFn function;
  RestorePointInfo* info;
  RestoreStatus* status;
  BOOL result;
};

struct RemoveCall {
  RemoveRestorePointFn function;
  DWORD sequence;
};

std::string SystemFolder() {
  char folder[MAX_PATH + 1] = {};
  UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  return length && length <= MAX_PATH ? std::string(folder, length) : std::string();
}

}  // namespace

Win32SystemRestore::Win32SystemRestore() = default;

// The library is bound on the first question about it: it stays loaded for the
// rest of the run, and a run that never sets a restore point never loads it.
void Win32SystemRestore::Bind() {
  std::call_once(bound_, [this] {
    std::string folder = SystemFolder();
    if (folder.empty()) return;
    library_ = win32::Library::Load((WithTrailingBackslash(folder) + "srclient.dll").c_str());
    setRestorePoint_ = reinterpret_cast<void*>(library_.Function<SetRestorePointFn>("SRSetRestorePointA"));
    removeRestorePoint_ = reinterpret_cast<void*>(library_.Function<RemoveRestorePointFn>("SRRemoveRestorePoint"));
  });
}

bool Win32SystemRestore::Present() {
  Bind();
  return setRestorePoint_ && removeRestorePoint_;
}

bool Win32SystemRestore::NtPlatform() { return (::GetVersion() & 0x80000000u) == 0; }

RestorePointResult Win32SystemRestore::SetRestorePoint(const RestorePointRequest& request) {
  if (!Present()) return {false, 0, 0};
  RestorePointInfo info = {};
  info.eventType = request.eventType;
  info.restorePointType = request.restorePointType;
  info.sequenceNumber = request.sequenceNumber;
  std::strncpy(info.description, request.description.c_str(), sizeof info.description - 1);
  RestoreStatus status = {};
  SetCall call{reinterpret_cast<SetRestorePointFn>(setRestorePoint_), &info, &status, FALSE};
  win32::GuardedCallResult guarded = win32::CallGuarded(
      [](void* context) {
        auto* c = static_cast<SetCall*>(context);
        c->result = c->function(c->info, c->status);
      },
      &call);
  if (!guarded.completed) return {false, 0, 0};
  return {call.result != FALSE, status.status, status.sequenceNumber};
}

void Win32SystemRestore::RemoveRestorePoint(uint32_t sequenceNumber) {
  if (!Present()) return;
  RemoveCall call{reinterpret_cast<RemoveRestorePointFn>(removeRestorePoint_), sequenceNumber};
  win32::CallGuarded(
      [](void* context) {
        auto* c = static_cast<RemoveCall*>(context);
        c->function(c->sequence);
      },
      &call);
}

}  // namespace qm
