#include "bootstrap/command_line.h"

namespace qm {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        // "" inside a quoted run stands for one quote
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(line[i++]);
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string CommandLineTail(std::string_view line) {
  if (!line.empty() && line.front() == '"') {
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return {};
    size_t start = close + 2;
    return start >= line.size() ? std::string() : std::string(line.substr(start));
  }
  size_t blank = line.find(' ');
  return blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
}

namespace {

bool IsSwitch(std::string_view arg, std::string_view name) {
  return arg.size() == name.size() + 1 && (arg[0] == '/' || arg[0] == '-') && EqualsNoCase(arg.substr(1), name);
}

// The lower-cased rest of the first argument that begins with one of the prefixes.
std::string FirstValue(const std::vector<std::string>& arguments, std::initializer_list<std::string_view> prefixes) {
  for (const std::string& arg : arguments) {
    std::string lower = ToLower(arg);
    for (std::string_view prefix : prefixes)
      if (lower.compare(0, prefix.size(), prefix) == 0) return lower.substr(prefix.size());
  }
  return {};
}

}  // namespace

CommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineOptions options;
  for (const std::string& arg : arguments) {
    if (IsSwitch(arg, "s") || IsSwitch(arg, "qn")) options.silent = true;
    if (IsSwitch(arg, "update") || IsSwitch(arg, "updatesetup")) options.noStartupWindows = true;
  }
  options.policyPath = FirstValue(arguments, {"/g="});
  options.wrapperPath = FirstValue(arguments, {"/m="});
  options.traceFile = FirstValue(arguments, {"/l=", "-l="});
  options.sourcesPath = FirstValue(arguments, {"/p=", "-p="});
  for (const std::string& arg : arguments) {
    if (arg.empty() || arg[0] == '/' || arg[0] == '-') continue;
    size_t eq = arg.find('=');
    if (eq == std::string::npos) continue;
    options.assignments.emplace_back(ToUpper(arg.substr(0, eq)), arg.substr(eq + 1));
  }
  return options;
}

}  // namespace qm
