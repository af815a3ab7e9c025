// Runs a script with the process and plug-in commands over the fake platform.
#pragma once

#include <gtest/gtest.h>

#include "commands/plugin_host.h"
#include "commands/process_commands.h"
#include "commands/variable_commands.h"
#include "fake_process_platform.h"
#include "fake_variable_platform.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm::testing {

// Host that records each error text instead of showing it, reports every file as absent and always
// grants the single-instance lock, so a script runs without user interaction.
struct ProcessTestHost : EngineHost {
  std::vector<std::string> errors;
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
  bool FileExists(const std::string&) override { return false; }
  bool AcquireInstance(const std::string&) override { return true; }
  void ReleaseInstance(const std::string&) override {}
};

// Services whose plug-in command runs against the fixture's fake process platform; platform must
// point at a live platform before any plug-in command runs.
struct PluginServices : RunServices {
  ProcessPlatform* platform = nullptr;
  void RunPlugin(Interpreter& in) override { RunPluginCommand(in, *platform); }
};

class ProcessCommandsTest : public ::testing::Test {
 protected:
  // Runs the commands; the script's process and plug-in commands reach the fake.
  void Run(std::vector<TestCommand> commands) {
    // Each call reparses the script and clears the variables, but the session, host, services and
    // fake platform keep their state across calls, so tests that loop reset those fields
    // themselves.
    source.commands = std::move(commands);
    script = ParseScript(source.Text());
    vars.Clear();
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, variablePlatform);
    RegisterProcessCommands(table, platform);
    // Set on every run before the interpreter is built, so a plug-in command in the script reaches
    // this fixture's fake.
    services.platform = &platform;
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
  }

  std::string Var(const std::string& name) const { return vars.Get(name); }

  TestScript source;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  ProcessTestHost host;
  PluginServices services;
  FakeProcessPlatform platform;
  FakeVariablePlatform variablePlatform;
};

// Builds the result of a program that started and ended with the given exit code, with its
// running-process handle if one is given.
inline RunResult Started(int32_t code, std::shared_ptr<RunningProgram> process = nullptr) {
  RunResult r;
  r.start = RunStart::Started;
  r.exitCode = code;
  r.process = std::move(process);
  return r;
}

inline TestCommand Cmd(const std::string& name, std::vector<std::string> params) { return {name, std::move(params)}; }
inline TestCommand SetVar(const std::string& name, const std::string& value) {
  return Cmd("Set Variable", {name, value});
}

}  // namespace qm::testing
