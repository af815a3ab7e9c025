// The Windows Installer path of a setup run over Win32: msi.dll, the package
// editor and the machine, set as the services of the installer commands for as
// long as it lives.
#pragma once

#include "msi/install_machine_win32.h"
#include "msi/msi_commands.h"
#include "msi/msi_library_win32.h"
#include "msi/package_edits_win32.h"

namespace qm {
class Interpreter;
}

namespace qm::msi {

class Win32MsiEngine : public MsiServices {
 public:
  Win32MsiEngine();
  ~Win32MsiEngine() override;
  Win32MsiEngine(const Win32MsiEngine&) = delete;
  Win32MsiEngine& operator=(const Win32MsiEngine&) = delete;

  RunnerResult Run(Interpreter& in, const std::string& progressDialog, const RunParameters& parameters) override;
  int ProductState(const std::string& productCode) override;
  void ApplyTranslatedTexts(const std::string& package) override;
  std::string NewGuid() override;
  std::optional<std::string> LocateSources(Interpreter& in) override;
  std::string DataFolder(Interpreter& in) override;
  void AfterSuccess(Interpreter& in, bool install, bool uninstall, int result) override;

 private:
  Win32InstallerApi api_;
  Win32PackageEditor editor_;
  Win32InstallMachine machine_;
};

}  // namespace qm::msi
