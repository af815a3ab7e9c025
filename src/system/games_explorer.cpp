/*
 * Registers the two Games Explorer commands, which read their path-expanded parameters and hand
 * them to a GamesExplorerHost; creation also picks the install scope from ALLUSERS.
 */
#include "system/games_explorer.h"

#include "commands/command_context.h"
#include "script/interpreter.h"
#include "script/text.h"

namespace qm {

namespace {

// The library's answer is not used: a game that cannot be registered leaves the
// setup going.
void CreateGamesExplorer(Interpreter& in, GamesExplorerHost& host) {
  CommandContext ctx(in);
  std::string definition = ctx.PathExpanded(1);
  std::string folder = ctx.PathExpanded(2);
  // The host's result is dropped; any ALLUSERS other than "TRUE" in some letter case, the empty
  // value included, gives the current-user scope.
  host.Install(definition, folder, GameInstallScope(ctx.Get("ALLUSERS")));
}

void DeleteGamesExplorer(Interpreter& in, GamesExplorerHost& host) {
  CommandContext ctx(in);
  host.Uninstall(ctx.PathExpanded(1));
}

}  // namespace

uint32_t GameInstallScope(const std::string& allUsers) {
  return EqualsNoCase(allUsers, "TRUE") ? kGameScopeAllUsers : kGameScopeCurrentUser;
}

void RegisterGamesExplorerCommands(CommandTable& table, GamesExplorerHost& host) {
  GamesExplorerHost* h = &host;
  table.Add("Create Games Explorer", [h](Interpreter& in) { CreateGamesExplorer(in, *h); });
  table.Add("Delete Games Explorer", [h](Interpreter& in) { DeleteGamesExplorer(in, *h); });
}

}  // namespace qm
