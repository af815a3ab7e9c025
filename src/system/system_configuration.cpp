/*
 * Registers every system-configuration command family in turn, giving each family only the service
 * it uses.
 */
#include "system/system_configuration.h"

#include "system/access_control.h"
#include "system/accounts.h"
#include "system/dotnet_tools.h"
#include "system/library_registration.h"
#include "system/shares.h"

namespace qm {

void RegisterSystemConfigurationCommands(CommandTable& table, const SystemConfigurationServices& services) {
  RegisterAccountCommands(table, services.accounts);
  RegisterShareCommands(table, services.shares);
  RegisterAccessControlCommand(table, services.security);
  RegisterLibraryCommand(table, services.libraries);
  RegisterDotNetCommands(table, services.dotNet);
}

}  // namespace qm
