/*
 * Implements MsiServices over Win32 and registers itself as the installer commands' services for
 * as long as it lives. Runs go through RunWithProgress with the engine's own installer API,
 * package editor and machine. Source location and the data folder are handed to the current native
 * engine when one exists.
 */
#include "msi/msi_engine_win32.h"

#include "msi/installer_state.h"
#include "msi/msi_thread_win32.h"
#include "native/native_commands.h"
#include "script/interpreter.h"
#include "win32/text.h"

namespace qm::msi {

Win32MsiEngine::Win32MsiEngine() { SetMsiServices(this); }

// Clearing the pointer makes later installer commands throw the not-available error instead of
// reaching a destroyed engine.
Win32MsiEngine::~Win32MsiEngine() { SetMsiServices(nullptr); }

RunnerResult Win32MsiEngine::Run(Interpreter& in, const std::string& progressDialog,
                                 const RunParameters& parameters) {
  return RunWithProgress(in.GetSession(), progressDialog, parameters, api_, editor_, machine_);
}

int Win32MsiEngine::ProductState(const std::string& productCode) { return api_.QueryProductState(productCode); }

void Win32MsiEngine::ApplyTranslatedTexts(const std::string& package) {
  msi::ApplyTranslatedTexts(package, Installer().shortcuts, Installer().fileTypes);
}

std::string Win32MsiEngine::NewGuid() { return win32::NewGuid(); }

std::optional<std::string> Win32MsiEngine::LocateSources(Interpreter& in) {
  native::TNativeEngine* engine = native::CurrentNativeEngine();
  // Nothing is returned when no native engine exists or the user gives up locating the sources.
  if (!engine || !native::LocateSetupSources(in, *engine)) return std::nullopt;
  return engine->DataFolder();
}

std::string Win32MsiEngine::DataFolder(Interpreter& in) {
  native::TNativeEngine* engine = native::CurrentNativeEngine();
  // Falls back to the DATADIR variable when no native engine is running.
  return engine ? engine->DataFolder() : in.Vars().Get("DATADIR");
}

void Win32MsiEngine::AfterSuccess(Interpreter& in, bool install, bool uninstall, int) {
  in.Services().CloseApplyChanges(in, install, uninstall, false, Installer().newInstancePackage);
}

}  // namespace qm::msi
