// msi.dll, bound at run time from the system folder (never from the folder the
// setup was started from): the functions the package edits and the installer
// run call, and an owner of the installer's handles.
#pragma once

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <utility>

#include "msi/installer_api.h"
#include "win32/handles.h"

namespace qm::msi {

// One pointer per msi.dll export, typed with decltype on the SDK declaration so each call is
// checked against the real signature. Each pointer stays null when its export is missing.
struct MsiLibrary {
  // Keeps msi.dll loaded while the struct lives, which for the static in Msi() is the whole
  // process.
  win32::Library library;
  decltype(&::MsiSetInternalUI) setInternalUi = nullptr;
  decltype(&::MsiSetExternalUIA) setExternalUi = nullptr;
  decltype(&::MsiEnableLogA) enableLog = nullptr;
  decltype(&::MsiQueryProductStateA) queryProductState = nullptr;
  decltype(&::MsiGetProductInfoA) getProductInfo = nullptr;
  decltype(&::MsiInstallProductA) installProduct = nullptr;
  decltype(&::MsiApplyPatchA) applyPatch = nullptr;
  decltype(&::MsiOpenPackageA) openPackage = nullptr;
  decltype(&::MsiSetPropertyA) setProperty = nullptr;
  decltype(&::MsiDoActionA) doAction = nullptr;
  decltype(&::MsiGetMode) getMode = nullptr;
  decltype(&::MsiCloseHandle) closeHandle = nullptr;
  decltype(&::MsiSourceListAddSourceA) sourceListAddSource = nullptr;
  decltype(&::MsiOpenDatabaseA) openDatabase = nullptr;
  decltype(&::MsiDatabaseOpenViewA) openView = nullptr;
  decltype(&::MsiViewExecute) viewExecute = nullptr;
  decltype(&::MsiViewFetch) viewFetch = nullptr;
  decltype(&::MsiViewModify) viewModify = nullptr;
  decltype(&::MsiViewClose) viewClose = nullptr;
  decltype(&::MsiCreateRecord) createRecord = nullptr;
  decltype(&::MsiRecordGetInteger) recordGetInteger = nullptr;
  decltype(&::MsiRecordSetInteger) recordSetInteger = nullptr;
  decltype(&::MsiRecordGetStringA) recordGetString = nullptr;
  decltype(&::MsiRecordSetStringA) recordSetString = nullptr;
  decltype(&::MsiGetSummaryInformationA) getSummaryInformation = nullptr;
  decltype(&::MsiSummaryInfoGetPropertyA) summaryGetProperty = nullptr;
  decltype(&::MsiSummaryInfoSetPropertyA) summarySetProperty = nullptr;
  decltype(&::MsiSummaryInfoPersist) summaryPersist = nullptr;
  decltype(&::MsiDatabaseCommit) databaseCommit = nullptr;

  // Every function was found.
  bool complete = false;
};

// The process's binding, made on first use.
const MsiLibrary& Msi();

// One of the installer's handles, closed once.
class MsiHandleOwner {
 public:
  MsiHandleOwner() = default;
  explicit MsiHandleOwner(MSIHANDLE handle) : handle_(handle) {}
  // Moving leaves the source holding 0, so only the new owner closes the handle.
  MsiHandleOwner(MsiHandleOwner&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  MsiHandleOwner& operator=(MsiHandleOwner&& other) noexcept {
    // Skipping self-assignment matters: Reset would otherwise close the very handle about to be
    // kept.
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
  }
  MsiHandleOwner(const MsiHandleOwner&) = delete;
  MsiHandleOwner& operator=(const MsiHandleOwner&) = delete;
  ~MsiHandleOwner() { Reset(); }

  MSIHANDLE get() const { return handle_; }
  // Closes any current handle first, so passing the result to an out-parameter call cannot leak
  // the old handle.
  MSIHANDLE* Put() {
    Reset();
    return &handle_;
  }
  explicit operator bool() const { return handle_ != 0; }
  void Reset() {
    // Closing goes through the process binding; without a bound MsiCloseHandle, the handle is
    // dropped without being closed.
    if (handle_ && Msi().closeHandle) Msi().closeHandle(handle_);
    handle_ = 0;
  }

 private:
  MSIHANDLE handle_ = 0;
};

// The installer calls over the process's binding.
class Win32InstallerApi : public InstallerApi {
 public:
  // Reports availability only when every export was bound, although single calls also work on a
  // partial binding.
  bool Available() const override { return Msi().complete; }
  void SetInternalUi(unsigned level) override;
  void SetExternalUi(ui::InstallerMessageHandler* handler, unsigned filter) override;
  unsigned EnableLog(unsigned mode, const std::string& file, unsigned attributes) override;
  int QueryProductState(const std::string& productCode) override;
  unsigned InstallProduct(const std::string& package, const std::string& commandLine) override;
  unsigned ApplyPatch(const std::string& patch, const std::string& commandLine) override;
  unsigned SourceListAddSource(const std::string& productCode, const std::string& user,
                               const std::string& source) override;
  unsigned OpenPackage(const std::string& package, MsiHandle& handle) override;
  unsigned SetProperty(MsiHandle handle, const std::string& name, const std::string& value) override;
  unsigned DoAction(MsiHandle handle, const std::string& action) override;
  bool GetMode(MsiHandle handle, int mode) override;
  void CloseHandle(MsiHandle handle) override;
};

}  // namespace qm::msi
