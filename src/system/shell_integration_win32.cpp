#include "system/shell_integration_win32.h"

#include <memory>

#include "commands/bracketed_commands_win32.h"
#include "script/interpreter.h"
#include "script/script_error.h"
#include "system/games_explorer_win32.h"
#include "system/helper_libraries_win32.h"
#include "system/iis_services_win32.h"
#include "system/media_center_win32.h"
#include "system/system_probe_win32.h"
#include "system/system_restore_win32.h"

namespace qm {

namespace {

// What the commands share for the run: the written libraries (removed when the
// last handler goes), the back ends, and the restore-point library loaded now.
struct ShellServices {
  HelperLibraries libraries;
  Win32IisServices iis{libraries};
  Win32MediaCenterRegistry mediaCenter;
  Win32GamesExplorerHost gamesExplorer{libraries};
  Win32SystemRestore systemRestore;

  // The run a command belongs to: its support folder, its silent mode.
  void Enter(Interpreter& in) {
    const Session& session = in.GetSession();
    iis.SetSupportFolder(session.supportFolder);
    gamesExplorer.SetRun(session.supportFolder, session.silent);
  }
};

// Wraps the named handlers so that they see the run before they work.
void EnterRunFirst(CommandTable& table, const std::shared_ptr<ShellServices>& services,
                   std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const CommandHandler* found = table.Find(name);
    if (!found) continue;
    CommandHandler inner = *found;
    table.Add(name, [services, inner](Interpreter& in) {
      services->Enter(in);
      inner(in);
    });
  }
}

}  // namespace

void RegisterIisAndShellCommands(CommandTable& table) {
  auto services = std::make_shared<ShellServices>();
  RegisterIisCommands(table, services->iis);
  RegisterMediaCenterCommands(table, services->mediaCenter);
  RegisterGamesExplorerCommands(table, services->gamesExplorer);
  RegisterSystemRestoreCommands(table, services->systemRestore);
  // "Get System Settings" (registered before) asks for the anonymous user through
  // the same back ends, which may need the run's support folder.
  EnterRunFirst(table, services,
                {"Get System Settings", "Get IIS Site List", "Get IIS Site Index", "Get IIS Property", "Set IIS Property", "Create IIS Site",
                 "Create Virtual Folder", "Delete IIS Site", "Delete Virtual Folder", "Control IIS Site",
                 "IIS Anonymous User", "Create Games Explorer", "Delete Games Explorer"});
  BracketCommands(table, {"Get IIS Property", "Set IIS Property", "Create Virtual Folder", "Delete Virtual Folder",
                          "Create Media Center", "Delete Media Center", "Create Games Explorer",
                          "Delete Games Explorer"});
  // The setting answers empty when the commands are gone or the libraries cannot
  // be written.
  std::weak_ptr<ShellServices> weak = services;
  SetIisAnonymousUserSource([weak](const std::string& host) {
    std::shared_ptr<ShellServices> alive = weak.lock();
    if (!alive) return std::string();
    try {
      return ChooseIisBackEnd(alive->iis, host).AnonymousUser();
    } catch (const ScriptError&) {
      return std::string();
    }
  });
}

}  // namespace qm
