// A test build of the engine stub for the end-to-end tests of the components and the
// installer cache: the engine's own dispatch table plus a stand-in for "Set Variable"
// (name, optionally "$KUVO$KUVO$" and the persist flag; value expanded), so that a
// setup can persist variables until the variable commands are part of the engine.
#include <windows.h>

#include <algorithm>

#include "bootstrap/engine_services.h"
#include "bootstrap/startup.h"
#include "script/interpreter.h"

namespace {

void StandInSetVariable(qm::Interpreter& in) {
  std::string name = in.Param(1);
  bool persist = false;
  if (size_t marker = name.find("$KUVO$KUVO$"); marker != std::string::npos) {
    persist = name.substr(marker + 11) == "TRUE";
    name.resize(marker);
  }
  if (std::string stripped = qm::StripName(name); !stripped.empty()) name = stripped;
  in.Vars().SetVariable(name, in.Vars().Expand(in.Param(2)), "Set Variable Action");
  auto& list = in.persistedVariables;
  if (persist && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

qm::CommandTable TestCommands() {
  qm::CommandTable table = qm::BuildCommandTable();
  table.Add("Set Variable", StandInSetVariable);
  return table;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int code = 11;
  try {
    code = qm::RunSetup(TestCommands);
  } catch (...) {
  }
  ::ExitProcess(static_cast<UINT>(code));
}
