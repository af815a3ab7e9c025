// Games Explorer calls of the Windows build: the setup's own Games Explorer
// library written out once per run and called on its own worker thread (TGameUX)
// while the interpreter waits.
#pragma once

#include <string>

#include "system/games_explorer.h"
#include "system/helper_libraries_win32.h"

namespace qm {

// The library's resource in the setup program and its file name. A library named
// like the platform's own would be replaced by the built-in one on systems that
// keep such a library of their own, so it has a name of its own.
inline constexpr const char* kGamesExplorerResource = "GAMEUX";
inline constexpr const char* kGamesExplorerFile = "zyrgameux.dll";

class Win32GamesExplorerHost : public GamesExplorerHost {
 public:
  explicit Win32GamesExplorerHost(HelperLibraries& libraries) : libraries_(libraries) {}

  // The run the next calls belong to.
  void SetRun(const std::string& supportFolder, bool silent) {
    supportFolder_ = supportFolder;
    silent_ = silent;
  }

  uint32_t Install(const std::string& definitionBinary, const std::string& installFolder, uint32_t scope) override;
  uint32_t Uninstall(const std::string& definitionBinary) override;

 private:
  template <typename F>
  uint32_t Run(const char* function, F call);

  HelperLibraries& libraries_;
  std::string supportFolder_;
  bool silent_ = false;
};

}  // namespace qm
