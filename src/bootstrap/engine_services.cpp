#include "bootstrap/engine_services.h"

#include "bootstrap/installer_cache.h"

namespace qm {

std::string EngineServices::CacheBase(bool allUsers) {
  return qm::CacheBase(vars_, vars_.Get("PRODUCTCODE"), vars_.Get("REVISIONCODE"), allUsers);
}

CommandTable BuildCommandTable() { return MakeBaseCommandTable(); }

}  // namespace qm
