// The install-time commands with the native engine on (NATIVE_ENGINE "TRUE"),
// and Apply Changes for a native installation.
//
// Each command's handler wraps the one the table held before: with the native
// engine off, that handler (the Windows Installer path) runs instead. Register
// these after the installer path's handlers.
#pragma once

#include <functional>

#include "native/native_engine.h"
#include "native/spooler.h"

namespace qm {
class CommandTable;
class Interpreter;
}  // namespace qm

namespace qm::native {

// What Apply Changes hands on once the native engine has done its part.
class ApplyChangesSteps {
 public:
  virtual ~ApplyChangesSteps() = default;
  // The installer cache and the uninstall entry, after a run that succeeded
  // (result 1, or 2 when a restart is needed) with the command's flags.
  virtual void AfterSuccess(Interpreter& in, bool install, bool uninstall, int result) {
    (void)in, (void)install, (void)uninstall, (void)result;
  }
};

// After the logs of another installation (NATIVE_LOGGING) were used to remove
// it: the old revision's cache folder goes when the logs are that folder's
// (NATIVE_OLDLOG), else only the four log files.
void RemoveForeignLogs(TNativeEngine& engine);

// Gets a catalog command's files from its media (web media blocks, archives)
// into the data folder before they are copied: the command's source folder
// (compiled script, per command) is not empty. False when that failed (the
// script ends). Without a provider the files are expected in the data folder.
using MediaProvider = std::function<bool(Interpreter& in, const std::string& sourceFolder)>;
void SetMediaProvider(MediaProvider provider);

// The engine the handlers use; none (the handlers then fail with a run-time
// error) until the engine sets one.
void SetNativeEngine(TNativeEngine* engine, NativeThreadHost* host, ApplyChangesSteps* steps = nullptr);
TNativeEngine* CurrentNativeEngine();
// The closing steps of Apply Changes (also after a Windows Installer run); none
// until the engine sets them.
ApplyChangesSteps* CurrentApplyChangesSteps();

void RegisterNativeCommands(CommandTable& table);

// The native command hook: runs (or queues) the current command as an
// operation of kind. False when the script must end.
bool NativeCommandHook(Interpreter& in, const std::string& kind);

// Finds the setup sources before files are copied: the data folder, or a folder
// the user points at. False (LASTERROR set) when they are not found.
bool LocateSetupSources(Interpreter& in, TNativeEngine& engine);

// What LASTERROR says when the user gave up looking for the setup sources; the
// Windows Installer path reports the same.
inline constexpr const char* kSourcesMissing =
    "Original setup sources required to complete operation, sources not found";

// Rolls back what the native engine did, unless NATIVE_ENGINE is off or
// NATIVE_ROLLBACK is "FALSE". For the command families that end the script
// after a failure with ABORTONERROR set.
void RollBackIfAllowed(Interpreter& in);

// The process exit code of a run that ends because a native operation failed:
// 1602 when the user cancelled, 1603 otherwise.
int NativeFailureExitCode(const TNativeEngine& engine);

}  // namespace qm::native
