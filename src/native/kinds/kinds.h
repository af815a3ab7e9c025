// The operation kinds: each body runs inside the frame of NativeRun::Operation
// with the operation's items, and answers false when it stopped (the rest of the
// run is not done), true when it is done or skipped.
#pragma once

#include <string_view>

#include "native/executor.h"

namespace qm::native {

using KindBody = bool (*)(NativeRun& run, const Items& items);

struct KindInfo {
  std::string_view name;
  KindBody body;
  bool files;     // runs with file-system redirection set by the bitness mode
  bool registry;  // uses the registry view of the bitness mode
};

// The kind of an operation name; null for a name no kind matches (such an
// operation makes no change).
const KindInfo* FindKind(std::string_view name);

bool InstallFiles(NativeRun& run, const Items& items);
bool InstallAssembly(NativeRun& run, const Items& items);
bool InstallService(NativeRun& run, const Items& items);
bool InstallOdbcDriver(NativeRun& run, const Items& items);
bool WriteRegistry(NativeRun& run, const Items& items);
bool CreateFolder(NativeRun& run, const Items& items);
bool CreateShortcut(NativeRun& run, const Items& items);
bool CreateFileType(NativeRun& run, const Items& items);
bool ControlService(NativeRun& run, const Items& items);
bool DeleteFiles(NativeRun& run, const Items& items);
bool SetEnvironment(NativeRun& run, const Items& items);
bool EditIniFile(NativeRun& run, const Items& items);
bool CreateOdbcDsn(NativeRun& run, const Items& items);
bool CopyMoveLocalFiles(NativeRun& run, const Items& items);

}  // namespace qm::native
