/*
 * Binds the msi.dll functions once per process and implements Win32InstallerApi on that binding.
 * BindMsi loads the library from the system folder, looks up each export and records whether all
 * were found; Msi() keeps the result in a function-local static. Each API method tests its own
 * pointer, so a partly bound library still serves the functions it has. For a missing function, a
 * method returns ERROR_CALL_NOT_IMPLEMENTED, -1 or false, or does nothing.
 */
#include "msi/msi_library_win32.h"

#include "ui/messages/installer_message_boxes.h"

namespace qm::msi {

namespace {

template <typename F>
bool Bind(const win32::Library& library, F& function, const char* name) {
  // The looked-up pointer is stored even when null, so an unbound field stays null and is tested
  // before each call.
  function = library.Function<F>(name);
  return function != nullptr;
}

MsiLibrary BindMsi() {
  MsiLibrary m;
  // From the system folder, whatever lies beside the setup program.
  m.library = win32::Library::LoadSystem("msi.dll");
  const win32::Library& l = m.library;
  // Accumulating with &= keeps binding after a miss, so every export that exists gets bound even
  // when the set is incomplete.
  bool all = true;
  all &= Bind(l, m.setInternalUi, "MsiSetInternalUI");
  all &= Bind(l, m.setExternalUi, "MsiSetExternalUIA");
  all &= Bind(l, m.enableLog, "MsiEnableLogA");
  all &= Bind(l, m.queryProductState, "MsiQueryProductStateA");
  all &= Bind(l, m.getProductInfo, "MsiGetProductInfoA");
  all &= Bind(l, m.installProduct, "MsiInstallProductA");
  all &= Bind(l, m.applyPatch, "MsiApplyPatchA");
  all &= Bind(l, m.openPackage, "MsiOpenPackageA");
  all &= Bind(l, m.setProperty, "MsiSetPropertyA");
  all &= Bind(l, m.doAction, "MsiDoActionA");
  all &= Bind(l, m.getMode, "MsiGetMode");
  all &= Bind(l, m.closeHandle, "MsiCloseHandle");
  all &= Bind(l, m.sourceListAddSource, "MsiSourceListAddSourceA");
  all &= Bind(l, m.openDatabase, "MsiOpenDatabaseA");
  all &= Bind(l, m.openView, "MsiDatabaseOpenViewA");
  all &= Bind(l, m.viewExecute, "MsiViewExecute");
  all &= Bind(l, m.viewFetch, "MsiViewFetch");
  all &= Bind(l, m.viewModify, "MsiViewModify");
  all &= Bind(l, m.viewClose, "MsiViewClose");
  all &= Bind(l, m.createRecord, "MsiCreateRecord");
  all &= Bind(l, m.recordGetInteger, "MsiRecordGetInteger");
  all &= Bind(l, m.recordSetInteger, "MsiRecordSetInteger");
  all &= Bind(l, m.recordGetString, "MsiRecordGetStringA");
  all &= Bind(l, m.recordSetString, "MsiRecordSetStringA");
  all &= Bind(l, m.getSummaryInformation, "MsiGetSummaryInformationA");
  all &= Bind(l, m.summaryGetProperty, "MsiSummaryInfoGetPropertyA");
  all &= Bind(l, m.summarySetProperty, "MsiSummaryInfoSetPropertyA");
  all &= Bind(l, m.summaryPersist, "MsiSummaryInfoPersist");
  all &= Bind(l, m.databaseCommit, "MsiDatabaseCommit");
  m.complete = all;
  return m;
}

// Returned instead of an installer result code when the function is not bound, so callers see one
// standard Win32 error.
constexpr unsigned kNotAvailable = ERROR_CALL_NOT_IMPLEMENTED;

// Gives the callback the calling convention the installer expects and forwards to the UI handler
// with the context SetExternalUi registered.
int __stdcall UiHandler(void* context, UINT type, LPCSTR message) {
  return ui::InstallerUiHandler(context, type, message);
}

}  // namespace

const MsiLibrary& Msi() {
  // The static is initialised on first call in a thread-safe way, and the library stays loaded
  // until the process ends.
  static const MsiLibrary library = BindMsi();
  return library;
}

void Win32InstallerApi::SetInternalUi(unsigned level) {
  if (Msi().setInternalUi) Msi().setInternalUi(static_cast<INSTALLUILEVEL>(level), nullptr);
}

void Win32InstallerApi::SetExternalUi(ui::InstallerMessageHandler* handler, unsigned filter) {
  // A null handler unregisters: no callback, a zero filter and a null context.
  if (Msi().setExternalUi) Msi().setExternalUi(handler ? UiHandler : nullptr, handler ? filter : 0, handler);
}

unsigned Win32InstallerApi::EnableLog(unsigned mode, const std::string& file, unsigned attributes) {
  return Msi().enableLog ? Msi().enableLog(mode, file.c_str(), attributes) : kNotAvailable;
}

int Win32InstallerApi::QueryProductState(const std::string& productCode) {
  // A missing function yields -1, which callers comparing against the installed state read as not
  // installed.
  return Msi().queryProductState ? Msi().queryProductState(productCode.c_str()) : -1;
}

unsigned Win32InstallerApi::InstallProduct(const std::string& package, const std::string& commandLine) {
  return Msi().installProduct ? Msi().installProduct(package.c_str(), commandLine.c_str()) : kNotAvailable;
}

unsigned Win32InstallerApi::ApplyPatch(const std::string& patch, const std::string& commandLine) {
  return Msi().applyPatch
             ? Msi().applyPatch(patch.c_str(), nullptr, INSTALLTYPE_DEFAULT, commandLine.c_str())
             : kNotAvailable;
}

unsigned Win32InstallerApi::SourceListAddSource(const std::string& productCode, const std::string& user,
                                                const std::string& source) {
  if (!Msi().sourceListAddSource) return kNotAvailable;
  // An empty user name is passed as null rather than as an empty string; the context argument is
  // always 0.
  return Msi().sourceListAddSource(productCode.c_str(), user.empty() ? nullptr : user.c_str(), 0, source.c_str());
}

unsigned Win32InstallerApi::OpenPackage(const std::string& package, MsiHandle& handle) {
  if (!Msi().openPackage) return kNotAvailable;
  // h starts at 0, so a failing call that leaves it untouched hands back 0; callers check the
  // result before using the handle.
  MSIHANDLE h = 0;
  unsigned result = Msi().openPackage(package.c_str(), &h);
  handle = static_cast<MsiHandle>(h);
  return result;
}

unsigned Win32InstallerApi::SetProperty(MsiHandle handle, const std::string& name, const std::string& value) {
  return Msi().setProperty ? Msi().setProperty(handle, name.c_str(), value.c_str()) : kNotAvailable;
}

unsigned Win32InstallerApi::DoAction(MsiHandle handle, const std::string& action) {
  return Msi().doAction ? Msi().doAction(handle, action.c_str()) : kNotAvailable;
}

bool Win32InstallerApi::GetMode(MsiHandle handle, int mode) {
  // A missing function reads as the mode not being set.
  return Msi().getMode && Msi().getMode(handle, static_cast<MSIRUNMODE>(mode));
}

void Win32InstallerApi::CloseHandle(MsiHandle handle) {
  if (Msi().closeHandle) Msi().closeHandle(handle);
}

}  // namespace qm::msi
