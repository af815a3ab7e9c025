// The engine's implementation of the services the interpreter takes from the other
// subsystems. Each subsystem plugs in here as it arrives.
#pragma once

#include "script/interpreter.h"

namespace qm {

class EngineServices : public RunServices {
 public:
  explicit EngineServices(TVariableManager& vars) : vars_(vars) {}
  std::string CacheBase(bool allUsers) override;
  bool WizardFetch(Interpreter& interpreter) override;
  bool ProgressShown() override;
  void RefreshProgress(const std::string& text, int percent) override;
  void FinalCleanup() override;

 private:
  TVariableManager& vars_;
};

// The dispatch table of this build: every built-in name, with the handlers of the
// command families this build contains.
CommandTable BuildCommandTable();

}  // namespace qm
