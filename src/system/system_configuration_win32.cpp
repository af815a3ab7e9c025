/*
 * Windows-build registration: it binds the configuration commands to the Win32 services and wraps
 * the commands that touch files in the bitness-mode file-system bracket.
 */
#include "commands/bracketed_commands_win32.h"
#include "system/account_service_win32.h"
#include "system/dotnet_platform_win32.h"
#include "system/library_registrar_win32.h"
#include "system/security_service_win32.h"
#include "system/share_service_win32.h"
#include "system/system_configuration.h"

namespace qm {

void RegisterSystemConfigurationCommands(CommandTable& table) {
  // The table keeps references to these services, so they are function-local statics that stay
  // alive for the whole process. Repeated registrations share the same objects.
  static Win32AccountService accounts;
  static Win32ShareService shares;
  static Win32SecurityService security;
  static Win32LibraryRegistrar libraries;
  static Win32DotNetPlatform dotNet;
  RegisterSystemConfigurationCommands(table, {accounts, shares, security, libraries, dotNet});
  // BracketCommands wraps commands already in the table, so it must run after the registration
  // above.
  BracketCommands(table, {"Create Share", "Delete Share", "Register Library", "Register Assembly",
                          "Generate Native Images", "Run .NET Installer Class", "Remove Assemblies"});
}

}  // namespace qm
