// Runs a short script through the interpreter with the variable commands and the
// command families a test registers, and keeps what a test looks at afterwards: the variables, the messages
// the run showed and whether it ended early.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/variable_commands.h"
#include "fake_variable_platform.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm::testing {

struct RecordingHost : EngineHost {
  std::vector<std::string> errors;
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
  bool FileExists(const std::string&) override { return false; }
  bool AcquireInstance(const std::string&) override { return true; }
  void ReleaseInstance(const std::string&) override {}
};

struct CountingServices : RunServices {
  int rollbacks = 0;
  void RollBackAfterCancel() override { ++rollbacks; }
};

inline TestCommand Cmd(const std::string& name, std::vector<std::string> params) { return {name, std::move(params)}; }
inline TestCommand SetVar(const std::string& name, const std::string& value) {
  return Cmd("Set Variable", {name, value});
}

class CommandRun {
 public:
  using Registration = std::function<void(CommandTable&)>;
  explicit CommandRun(Registration registration) : registration_(std::move(registration)) {}

  // Runs the commands (after "Set Variable" of each preset) and returns the store.
  TVariableManager& Run(std::vector<TestCommand> commands) {
    TestScript source;
    source.commands = std::move(commands);
    script_ = ParseScript(source.Text());
    vars.Clear();
    host.errors.clear();
    session.silent = silent;
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, variablePlatform);
    registration_(table);
    Interpreter interpreter(script_, vars, session, host, services, std::move(table));
    interpreter.Run();
    return vars;
  }

  // The run-time error the run ended with, empty when none.
  std::string Error() const { return host.errors.empty() ? std::string() : host.errors.back(); }

  TVariableManager vars;
  Session session;
  RecordingHost host;
  CountingServices services;
  FakeVariablePlatform variablePlatform;
  bool silent = false;

 private:
  Registration registration_;
  CompiledScript script_;
};

}  // namespace qm::testing
