// The compilation pass ends on every script with a result that names a command of
// the script, the unbalanced-blocks result or success, and gives the same answer
// twice. The input is one command per line: name and parameters separated by tabs;
// a leading "#" disables the command, a leading "!" gives it no parameter block; a
// one-character name picks a control-flow or checked command from a table, so
// that short inputs reach deep into the pass; a line "~" ends the GUID list early.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "script/compile_pass.h"

namespace {

constexpr const char* kNames[] = {
    "If", "Else If", "Else", "End", "While", "Wend", "Repeat", "Until", "For Each", "Next", "Break",
    "Continue", "Wizard Loop", "Display Dialog", "Comment", "Ignore", "Label", "GoTo Label", "Set Variable",
    "Evaluate Expression", "Mathematics", "Parse String", "Web Media Block", "Convert Path", "Delete Files",
    "Install Files", "Find All Files", "Run Program", "Get IIS Property", "Read from Text File",
};

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  qm::CompiledScript script;
  std::vector<std::string> parameters;
  bool guids = true;
  for (std::string_view line : Split(input, '\n')) {
    if (line == "~") {
      guids = false;
      continue;
    }
    bool disabled = !line.empty() && line.front() == '#';
    if (disabled) line.remove_prefix(1);
    bool block = line.empty() || line.front() != '!';
    if (!block) line.remove_prefix(1);
    std::vector<std::string_view> fields = Split(line, '\t');
    std::string name(fields[0]);
    if (name.size() == 1) name = kNames[static_cast<unsigned char>(name[0]) % std::size(kNames)];
    size_t index = script.commandNames.size();
    std::string guid = "{" + std::to_string(index) + "}";
    script.commandNames.push_back(name);
    script.disabledFlags.push_back(disabled ? "C" : "");
    if (guids) script.commandGuids.push_back(guid);
    if (block) {
      parameters.push_back(guid);
      for (size_t i = 1; i < fields.size(); ++i) parameters.emplace_back(fields[i]);
    }
  }
  script.parameters.Assign(std::move(parameters));

  qm::TVariableManager store;
  qm::CompileResult first = qm::CompileScript(script, store);
  qm::CompileResult second = qm::CompileScript(script, store);
  if (first.result != second.result || first.message != second.message) abort();
  bool named = first.result >= 0 && static_cast<uint64_t>(first.result) < script.CommandCount();
  if (first.message.empty()) abort();
  if (first.result != qm::kCompiledOk && first.result != qm::kUnbalancedBlocks && !named) abort();
  if ((first.result == qm::kCompiledOk) != (first.message == "Script compiled successfully")) abort();
  return 0;
}
