// uidriver: drives the setup wizard's windows like a user, for end-to-end tests.
//
//   uidriver [-v] [--failure-screenshot FILE] [-f SCRIPT]... [COMMAND ARGS... [; COMMAND ARGS...]...]
//
// Steps from script files run first, then those on the command line. Exit
// status: 0 every step passed, 1 a step failed (reported on standard error),
// 2 the command line or a script is wrong.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "script.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: uidriver [-v] [--failure-screenshot FILE] [-f SCRIPT]... [COMMAND ARGS... [; COMMAND "
               "ARGS...]...]\n\ncommands:\n");
  for (const auto& c : qm::uidriver::Commands()) std::fprintf(to, "  %s\n", std::string(c.usage).c_str());
  std::fprintf(to,
               "\nDIALOG is a dialog identifier (welcome.dfm), CONTROL a control's design Name. Waits\n"
               "default to 30 seconds. within repeats an expect command until it passes.\n");
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "uidriver: %s\n", problem.c_str());
  PrintUsage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qm::uidriver;
  DriverOptions options;
  std::vector<Step> steps;
  std::vector<std::string> rest;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (!rest.empty()) {
        rest.push_back(arg);
      } else if (arg == "-h" || arg == "--help") {
        PrintUsage(stdout);
        return 0;
      } else if (arg == "-v") {
        options.verbose = true;
      } else if (arg == "--failure-screenshot" || arg == "-f") {
        if (i + 1 >= argc) return UsageError(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "-f") {
          std::ifstream in(value, std::ios::binary);
          if (!in) return UsageError("cannot open script " + value);
          std::ostringstream text;
          text << in.rdbuf();
          for (Step& s : ParseScriptText(text.str(), value)) steps.push_back(std::move(s));
        } else {
          options.failure_screenshot = value;
        }
      } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
        return UsageError("unknown option " + arg);
      } else {
        rest.push_back(arg);
      }
    }
    for (Step& s : ParseArguments(rest)) steps.push_back(std::move(s));
    if (steps.empty()) return UsageError("no steps given");
    Validate(steps);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "uidriver: %s\n", e.what());
    return 2;
  }
  Driver driver(options);
  return driver.Run(steps) ? 0 : 1;
}
