#include "system/tool_run.h"

namespace qm {

std::optional<std::string> Quoted(std::string_view text) {
  if (text.find('"') != std::string_view::npos) return std::nullopt;
  return "\"" + std::string(text) + "\"";
}

std::optional<std::string> ToolCommandLine(const ToolRun& run) {
  std::optional<std::string> program = Quoted(run.program);
  if (!program) return std::nullopt;
  return run.arguments.empty() ? *program : *program + " " + run.arguments;
}

}  // namespace qm
