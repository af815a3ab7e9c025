// Games Explorer entries ("Create Games Explorer", "Delete Games Explorer"): a game
// definition binary registered for the current user or for all users through the
// setup's own Games Explorer library, which runs on a worker thread of its own.
#pragma once

#include <cstdint>
#include <string>

#include "script/command_table.h"

namespace qm {

// The result when the library or its function is missing.
inline constexpr uint32_t kGamesExplorerMissing = 2147483647;

// Install scopes of the game explorer interface.
inline constexpr uint32_t kGameScopeCurrentUser = 2;
inline constexpr uint32_t kGameScopeAllUsers = 3;

// All users when ALLUSERS is "TRUE" (letter case ignored).
uint32_t GameInstallScope(const std::string& allUsers);

class GamesExplorerHost {
 public:
  virtual ~GamesExplorerHost() = default;
  // Each call writes the library out when this run has not yet, runs the library
  // function on its worker thread and waits for it.
  virtual uint32_t Install(const std::string& definitionBinary, const std::string& installFolder, uint32_t scope) = 0;
  virtual uint32_t Uninstall(const std::string& definitionBinary) = 0;
};

void RegisterGamesExplorerCommands(CommandTable& table, GamesExplorerHost& host);

}  // namespace qm
