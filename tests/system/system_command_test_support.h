// Runs configuration commands through the interpreter over the recording fakes.
#pragma once

#include <gtest/gtest.h>

#include "fake_system_services.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"
#include "system/system_configuration.h"

namespace qm::testing {

// Translates every non-empty parameter text whose number is listed.
class TranslatingServices : public RunServices {
 public:
  std::map<int, std::string> texts;
  std::string Translate(std::string_view, int n, const std::string& text) override {
    auto it = texts.find(n);
    return it == texts.end() || text.empty() ? text : it->second;
  }
};

// A script run over the registered commands; the fakes by default.
class CommandRunner {
 public:
  void RunScript(std::vector<TestCommand> commands) {
    TestScript source;
    source.commands = std::move(commands);
    script = ParseScript(source.Text());
    vars.Clear();
    session.silent = true;
    CommandTable table = MakeBaseCommandTable();
    if (registerCommands)
      registerCommands(table);
    else
      RegisterSystemConfigurationCommands(table, {accounts, shares, security, registrar, dotNet});
    table.Add("Set Variable", [](Interpreter& in) { in.Vars().SetVariable(in.Param(1), in.Param(2), "test"); });
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
  }

  // Registers the commands under test; by default every family over the fakes.
  std::function<void(CommandTable&)> registerCommands;

  struct Host : EngineHost {
    bool FileExists(const std::string&) override { return false; }
    bool AcquireInstance(const std::string&) override { return true; }
    void ReleaseInstance(const std::string&) override {}
    void PumpMessages() override { ++pumps; }
    int pumps = 0;
  } host;
  TranslatingServices services;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  FakeAccounts accounts;
  FakeShares shares;
  FakeSecurity security;
  FakeRegistrar registrar;
  FakeDotNet dotNet;
};

class SystemCommandTest : public ::testing::Test, public CommandRunner {};

}  // namespace qm::testing
