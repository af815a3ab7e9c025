// The ODBC installer (odbccp32), loaded from the system folder when first used:
// data sources added and removed, and the installer's own error text.
#pragma once

#include <windows.h>

#include <string>

namespace qm {

class OdbcInstaller {
 public:
  // Requests of SQLConfigDataSource.
  static constexpr WORD kAddUserDsn = 1;
  static constexpr WORD kRemoveUserDsn = 3;
  static constexpr WORD kAddSystemDsn = 4;
  static constexpr WORD kRemoveSystemDsn = 6;

  // Whether the library and its functions could be loaded.
  bool Available();
  // attributes: "name=value" entries each ended by NUL, the list by a second NUL.
  bool ConfigureDataSource(HWND parent, WORD request, const std::string& driver, const std::string& attributes);
  // The installer's text for the last failure, or "".
  std::string LastError();

 private:
  using ConfigDataSource = BOOL(WINAPI*)(HWND, WORD, LPCSTR, LPCSTR);
  using InstallerError = SHORT(WINAPI*)(WORD, DWORD*, LPSTR, WORD, WORD*);
  void Load();

  bool loaded_ = false;
  HMODULE module_ = nullptr;
  ConfigDataSource configDataSource_ = nullptr;
  InstallerError installerError_ = nullptr;
};

// The process's installer binding.
OdbcInstaller& Odbc();

}  // namespace qm
