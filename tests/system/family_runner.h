// Runs a few commands of a family through the interpreter, silently, with a
// "Set Variable" that assigns its two parameters as written.
#pragma once

#include <functional>
#include <vector>

#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm::testing {

class FamilyRunner {
 public:
  // registerFamily adds the family's handlers; services default to the plain ones.
  void Run(std::vector<TestCommand> commands, const std::function<void(CommandTable&)>& registerFamily,
           RunServices* services = nullptr) {
    TestScript source;
    source.commands = std::move(commands);
    source.compilerVariables = compilerVariables;
    script = ParseScript(source.Text());
    vars.Clear();
    session.silent = true;
    session.exitCode = 0;
    CommandTable table = MakeBaseCommandTable();
    registerFamily(table);
    table.Add("Set Variable", [](Interpreter& in) { in.Vars().SetVariable(in.Param(1), in.Param(2), "test"); });
    Interpreter interpreter(script, vars, session, host, services ? *services : plain, std::move(table));
    interpreter.Run();
  }

  struct Host : EngineHost {
    bool FileExists(const std::string&) override { return false; }
    bool AcquireInstance(const std::string&) override { return true; }
    void ReleaseInstance(const std::string&) override {}
  } host;
  RunServices plain;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  std::vector<std::string> compilerVariables;
};

// Translations keyed by text number: "T<n>:" is put in front of the text.
class PrefixTranslation : public RunServices {
 public:
  std::string Translate(std::string_view, int n, const std::string& text) override {
    return active ? "T" + std::to_string(n) + ":" + text : text;
  }
  bool active = false;
};

}  // namespace qm::testing
