// The Windows Installer path of the script: with the native engine off, the
// install-time commands only tell the package what to do (command_properties.h),
// and "Apply Changes" runs the package; "Apply Patch", "Is MSI Setup
// Installed" and "Transform Instance" belong here too.
//
// The handlers are registered before the native engine's, which run instead of
// them while NATIVE_ENGINE is "TRUE".
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "msi/install_run.h"

namespace qm {
class CommandTable;
class Interpreter;
}  // namespace qm

namespace qm::msi {

// What the runner hands back: 0 cancelled, -1 failed, 1 complete, 2 complete
// with a restart needed, and the failure's text.
struct RunnerResult {
  int result = -1;
  std::string message;
  bool componentIdsRegenerated = false;
};

// The platform side of the commands.
class MsiServices {
 public:
  virtual ~MsiServices() = default;
  // Runs the package on the install thread with the named progress dialog on
  // screen, and waits for it. A run-time error (ScriptError) when no progress
  // dialog is shown.
  virtual RunnerResult Run(Interpreter& in, const std::string& progressDialog, const RunParameters& parameters) = 0;
  // The product's state as Windows Installer reports it (5 installed).
  virtual int ProductState(const std::string& productCode) = 0;
  virtual void ApplyTranslatedTexts(const std::string& package) = 0;
  virtual std::string NewGuid() = 0;
  // The folder of the setup sources (the data folder, or one the user points
  // at); nothing when they are missing and the user gave up.
  virtual std::optional<std::string> LocateSources(Interpreter& in) = 0;
  // The data folder the package's files come from.
  virtual std::string DataFolder(Interpreter& in) = 0;
  // The installer cache and uninstall entry after a successful Apply Changes,
  // with the command's install and uninstall flags.
  virtual void AfterSuccess(Interpreter& in, bool install, bool uninstall, int result) = 0;
};

void SetMsiServices(MsiServices* services);

// The seam the engine joins: the media of a web media setup fetched before the
// installer runs (false: the command ends). The installer's "ProductLanguage"
// comes from the run's services while a translation is active.
using InstallerMediaProvider = std::function<bool(Interpreter& in, const std::string& mediaFolder)>;
void SetInstallerMediaProvider(InstallerMediaProvider provider);

void RegisterInstallerCommands(CommandTable& table);

// The run parameters Apply Changes and Apply Patch hand to the runner (built on
// the GUI thread: the variables and the property list expanded again, secrets
// left out; the pending assignments taken for the package unless it is a patch).
RunParameters MakeRunParameters(Interpreter& in, RunKind kind, const std::string& package,
                                const std::string& dataFolder, const std::string& setupFolder);

}  // namespace qm::msi
