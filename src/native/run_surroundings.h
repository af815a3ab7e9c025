// The native engine's surroundings in a script run: the log base and cache
// base the run's services find, and the run's silent mode.
#pragma once

#include "native/native_engine.h"

namespace qm {
class Interpreter;
}

namespace qm::native {

class RunSurroundings : public NativeSurroundings {
 public:
  explicit RunSurroundings(Interpreter& in) : in_(in) {}
  std::string LogBase() override;
  std::string CacheBase(bool allUsers) override;
  bool Silent() override;

 private:
  Interpreter& in_;
};

}  // namespace qm::native
