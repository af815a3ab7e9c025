#include "system/odbc_installer_win32.h"

#include <mutex>


namespace qm {

namespace {

std::mutex loadLock;

}  // namespace

void OdbcInstaller::Load() {
  std::lock_guard<std::mutex> guard(loadLock);
  if (loaded_) return;
  loaded_ = true;
  // Only the system's own copy: a setup often runs from a downloads folder.
  char system[MAX_PATH] = {};
  UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::string path = std::string(system) + "\\odbccp32.dll";
  module_ = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return;
  configDataSource_ = reinterpret_cast<ConfigDataSource>(
      reinterpret_cast<void*>(::GetProcAddress(module_, "SQLConfigDataSource")));
  installerError_ =
      reinterpret_cast<InstallerError>(reinterpret_cast<void*>(::GetProcAddress(module_, "SQLInstallerError")));
}

bool OdbcInstaller::Available() {
  Load();
  return configDataSource_ != nullptr;
}

bool OdbcInstaller::ConfigureDataSource(HWND parent, WORD request, const std::string& driver,
                                        const std::string& attributes) {
  if (!Available()) return false;
  std::string list = attributes;
  // The list must end with two NULs whatever the caller gave.
  list.append(2, '\0');
  return configDataSource_(parent, request, driver.c_str(), list.c_str()) != FALSE;
}

std::string OdbcInstaller::LastError() {
  if (!Available() || !installerError_) return {};
  DWORD code = 0;
  char message[512] = {};
  WORD length = 0;
  if (installerError_(1, &code, message, sizeof message, &length) < 0) return {};
  return message;
}

OdbcInstaller& Odbc() {
  // The library stays loaded once used, for the life of the process.
  static OdbcInstaller installer;
  return installer;
}

}  // namespace qm
