#include "bootstrap/engine_services.h"

#include "bootstrap/installer_cache.h"
#include "commands/variable_commands.h"
#include "system/system_info.h"

namespace qm {

std::string EngineServices::CacheBase(bool allUsers) {
  return qm::CacheBase(vars_, vars_.Get("PRODUCTCODE"), vars_.Get("REVISIONCODE"), allUsers);
}

CommandTable BuildCommandTable() {
  CommandTable table = MakeBaseCommandTable();
  RegisterVariableCommands(table);
  RegisterSystemInfoCommands(table);
  return table;
}

}  // namespace qm
