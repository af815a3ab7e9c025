#include "bootstrap/cache_registration.h"

#include "script/engine_host.h"

namespace qm {

std::string RegisteredCacheFolder(EngineHost& host, const std::string& productCode) {
  const std::string key = kIdentCacheKey + productCode;
  std::string folder = host.ReadRegistryString(EngineHost::Hive::LocalMachine, key, "");
  if (folder.empty() || !host.FolderExists(folder))
    folder = host.ReadRegistryString(EngineHost::Hive::CurrentUser, key, "");
  return folder;
}

}  // namespace qm
