// The calls of Windows Installer (msi.dll) that an installer run makes: the
// install thread reaches them only through this interface, bound to msi.dll at
// run time on Windows and replaced by a fake where a test needs what the
// platform at hand does not do (a cancel from the message handler, another
// installation in progress, error texts, a full disk).
#pragma once

#include <cstdint>
#include <string>

namespace qm::ui {
class InstallerMessageHandler;
}

namespace qm::msi {

using MsiHandle = std::uint32_t;

// Result codes and values the run looks at.
namespace msi_result {
inline constexpr unsigned kSuccess = 0;
inline constexpr unsigned kUserExit = 1602;
inline constexpr unsigned kInstallFailure = 1603;
inline constexpr unsigned kAlreadyRunning = 1618;  // another installation is in progress
inline constexpr unsigned kRebootInitiated = 1641;
inline constexpr unsigned kRebootRequired = 3010;
}  // namespace msi_result
inline constexpr int kProductInstalled = 5;

class InstallerApi {
 public:
  virtual ~InstallerApi() = default;
  // False when msi.dll or one of its functions is missing.
  virtual bool Available() const = 0;

  virtual void SetInternalUi(unsigned level) = 0;
  // Sends the messages of the filter to handler; null ends that.
  virtual void SetExternalUi(ui::InstallerMessageHandler* handler, unsigned filter) = 0;
  virtual unsigned EnableLog(unsigned mode, const std::string& file, unsigned attributes) = 0;
  // The product's state (kProductInstalled when installed), -1 when unknown.
  virtual int QueryProductState(const std::string& productCode) = 0;
  virtual unsigned InstallProduct(const std::string& package, const std::string& commandLine) = 0;
  virtual unsigned ApplyPatch(const std::string& patch, const std::string& commandLine) = 0;
  // user empty: the source for no particular user.
  virtual unsigned SourceListAddSource(const std::string& productCode, const std::string& user,
                                       const std::string& source) = 0;

  // The package-handle route (removal on Windows 95-family systems).
  virtual unsigned OpenPackage(const std::string& package, MsiHandle& handle) = 0;
  virtual unsigned SetProperty(MsiHandle handle, const std::string& name, const std::string& value) = 0;
  virtual unsigned DoAction(MsiHandle handle, const std::string& action) = 0;
  // Whether the run mode (e.g. reboot at end) is set.
  virtual bool GetMode(MsiHandle handle, int mode) = 0;
  virtual void CloseHandle(MsiHandle handle) = 0;
};

}  // namespace qm::msi
