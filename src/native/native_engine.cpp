#include "native/native_engine.h"

#include "script/variables.h"

namespace qm::native {

TNativeEngine::TNativeEngine(TVariableManager& v, NativeMachine& m, NativeUser& u, NativeSurroundings& s)
    : vars(v), machine(m), user(u), surroundings(s), log(v, m) {}

void TNativeEngine::SetScript(const std::vector<std::string>& catalogLines, int64_t total) {
  catalog = FileCatalog(catalogLines);
  payloadTotal = total;
  runTotal = total;
}

std::string TNativeEngine::DataFolder() const { return dataFolder_ ? *dataFolder_ : vars.Get("DATADIR"); }

}  // namespace qm::native
