// The commands that change the system's configuration: accounts, groups, shares and
// access rights; COM, type-library and .NET registration. Each family takes the
// system's side through its own interface.
#pragma once

#include "script/command_table.h"

namespace qm {

class AccountService;
class ShareService;
class SecurityService;
class LibraryRegistrar;
class DotNetPlatform;

struct SystemConfigurationServices {
  AccountService& accounts;
  ShareService& shares;
  SecurityService& security;
  LibraryRegistrar& libraries;
  DotNetPlatform& dotNet;
};

void RegisterSystemConfigurationCommands(CommandTable& table, const SystemConfigurationServices& services);

// The Windows build: the system's services, and the file-system bracket of the
// bitness mode around the commands that touch files.
void RegisterSystemConfigurationCommands(CommandTable& table);

}  // namespace qm
