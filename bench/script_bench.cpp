// The script engine's own cost, measured inside one process: loading a compiled
// script and running it, for scripts of 1,000 / 10,000 / 100,000 commands (straight
// "Set Variable" lines to distinct variables or to one variable, and a counting
// "While" loop). Prints commands per second, the growth of the cost per command
// from 1,000 to 100,000 commands, and the memory a loaded script holds against
// the size of its text. The setups' wall time under Wine, against NSIS, is
// bench/setup_bench.sh.
//
// Usage: script_bench [rounds]   (best of rounds, default 5)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "builder/compiled_script.h"
#include "builder/source_parser.h"
#include "commands/variable_commands.h"
#include "commands/variable_platform.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/script_loader.h"

namespace {

// The variable commands benchmarked here never reach the platform.
class NoPlatform : public qm::VariablePlatform {
 public:
  std::string ExpandEnvironment(const std::string& text) override { return text; }
  std::vector<std::string> EnvironmentEntries() override { return {}; }
  std::optional<std::string> CreateTempFile(const std::string&, const std::string&, std::string&) override {
    return std::nullopt;
  }
  std::string FullPath(const std::string& path) override { return path; }
  bool Exists(const std::string&) override { return false; }
  std::string ShortPath(const std::string&) override { return {}; }
  std::string StoredName(const std::string&) override { return {}; }
};

std::string CompiledText(const std::string& scriptLines) {
  std::string source =
      "[project]\nproduct code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}\n"
      "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\ntitle = Bench\n[script]\n" + scriptLines;
  return qm::builder::RenderScript(qm::builder::CompileScript(qm::builder::ParseSetupSource(source, "bench.qms")));
}

std::string SetLines(size_t n, bool distinct) {
  std::string lines;
  for (size_t i = 1; i <= n; ++i)
    lines += "Set Variable: V" + std::to_string(distinct ? i : 1) + " | value " + std::to_string(i) + "\n";
  return lines;
}

// Three commands per round: While, Mathematics, Wend.
std::string LoopLines(size_t n) {
  return "Set Variable: I | 0\nWhile: I | 2 | " + std::to_string(n / 3 - 1) +
         " | TRUE\nMathematics: $I$ | 1 | 0 | I\nWend\n";
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct Result {
  double runSeconds = 1e9;
  double loadSeconds = 1e9;
  size_t loadedBytes = 0;  // heap the loaded script holds, its text included
  size_t textBytes = 0;
};

Result Measure(const std::string& text, int rounds) {
  Result r;
  r.textBytes = text.size();
  NoPlatform platform;
  for (int round = 0; round < rounds; ++round) {
    // Everything the loaded script holds, its own copy of the text included.
    qm::CompiledScript script;
    size_t before = HeapInUse();
    {
      std::string copy = text;
      r.loadSeconds = std::min(r.loadSeconds, Seconds([&] { script = qm::ParseScript(std::move(copy)); }));
    }
    r.loadedBytes = HeapInUse() - before;
    qm::TVariableManager vars;
    qm::Session session;
    session.silent = true;
    qm::EngineHost host;
    qm::RunServices services;
    qm::CommandTable table = qm::MakeBaseCommandTable();
    qm::RegisterVariableCommands(table, platform);
    qm::Interpreter interpreter(script, vars, session, host, services, std::move(table));
    r.runSeconds = std::min(r.runSeconds, Seconds([&] { interpreter.Run(); }));
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const size_t sizes[] = {1000, 10000, 100000};
  std::printf("best of %d rounds; a run includes the compilation pass and the start of a run\n", rounds);
  Result empty = Measure(CompiledText(""), rounds);
  std::printf("%-22s %8s %12s %14s %10s %12s\n", "script", "commands", "run ms", "commands/s", "load ms",
              "held/text");
  std::printf("%-22s %8d %12.3f %14s %10.3f %12s\n", "empty", 0, empty.runSeconds * 1e3, "-",
              empty.loadSeconds * 1e3, "-");
  struct Kind {
    const char* name;
    std::function<std::string(size_t)> lines;
  } kinds[] = {
      {"Set Variable distinct", [](size_t n) { return SetLines(n, true); }},
      {"Set Variable one", [](size_t n) { return SetLines(n, false); }},
      {"While loop", LoopLines},
  };
  for (const Kind& kind : kinds) {
    double perCommand[3] = {};
    for (int i = 0; i < 3; ++i) {
      size_t n = sizes[i];
      Result r = Measure(CompiledText(kind.lines(n)), rounds);
      double run = std::max(r.runSeconds - empty.runSeconds, 1e-9);
      perCommand[i] = run / static_cast<double>(n);
      std::printf("%-22s %8zu %12.3f %14.0f %10.3f %11.2fx\n", kind.name, n, r.runSeconds * 1e3,
                  1.0 / perCommand[i], r.loadSeconds * 1e3,
                  static_cast<double>(r.loadedBytes) / static_cast<double>(r.textBytes));
    }
    std::printf("%-22s cost per command 100,000 vs 1,000: %.2fx\n", kind.name, perCommand[2] / perCommand[0]);
  }
  return 0;
}
