// The system's restore-point library (srclient.dll from the system folder), loaded
// once, when the engine first asks for it. Its calls run under an exception guard: a system
// whose library exports the functions without implementing them must not end
// the setup.
#pragma once

#include <mutex>

#include "system/system_restore.h"
#include "win32/handles.h"

namespace qm {

class Win32SystemRestore : public SystemRestoreApi {
 public:
  Win32SystemRestore();
  bool Present() override;
  bool NtPlatform() override;
  RestorePointResult SetRestorePoint(const RestorePointRequest& request) override;
  void RemoveRestorePoint(uint32_t sequenceNumber) override;

 private:
  void Bind();

  std::once_flag bound_;
  win32::Library library_;
  void* setRestorePoint_ = nullptr;
  void* removeRestorePoint_ = nullptr;
};

}  // namespace qm
