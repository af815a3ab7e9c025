// The setup program's command line: argument splitting, the tail published as
// CMDLINE, the switches and the NAME=VALUE assignments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/variables.h"

namespace qm {

// Splits a command line into arguments the platform's usual way: blanks and tabs
// separate, double quotes group blanks and are removed, backslashes before a quote
// escape it in pairs. The first argument (the program) is included.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The command line without the program name: a leading quoted program path is
// removed with its closing quote and the one character after it; otherwise
// everything up to and including the first blank; no blank gives an empty tail.
std::string CommandLineTail(std::string_view commandLine);

struct CommandLineOptions {
  bool silent = false;            // "s" or "qn"
  bool noStartupWindows = false;  // "update" or "updatesetup"
  std::string traceFile;          // "/l=" or "-l=", lower-cased
  std::string policyPath;         // "/g=", lower-cased
  std::string wrapperPath;        // "/m=", lower-cased
  std::string sourcesPath;        // "/p=" or "-p=", lower-cased
  std::vector<Assignment> assignments;  // NAME=VALUE, names upper-cased
};

// Reads the switches and assignments from the arguments after the program name.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace qm
