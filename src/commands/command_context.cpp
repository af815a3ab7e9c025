#include "commands/command_context.h"

#include "script/script_error.h"

namespace qm {

CommandContext::CommandContext(Interpreter& interpreter)
    : in_(interpreter), tag_(interpreter.CurrentName() + " Action") {}

std::string CommandContext::Raw(size_t k) const { return in_.Param(k); }

std::string CommandContext::Expanded(size_t k) const { return in_.Vars().Expand(Raw(k)); }

std::string NormalisePath(const TVariableManager& vars, std::string_view text) {
  return vars.ExpandPath(vars.Expand(text));
}

BarSplit SplitAtBar(std::string_view text) {
  size_t bar = text.find('|');
  if (bar == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, bar)), std::string(text.substr(bar + 1))};
}

std::string CommandContext::PathExpanded(size_t k) const { return NormalisePath(in_.Vars(), Raw(k)); }

std::string CommandContext::Translated(size_t k, int textNumber) const {
  return in_.Vars().Expand(in_.Services().Translate(in_.CurrentGuid(), textNumber, Raw(k)));
}

bool CommandContext::Bool(size_t k) const { return IsTrue(Raw(k)); }

int64_t CommandContext::Integer(size_t k) const {
  std::string text = Raw(k);
  std::optional<int64_t> value = ParseInt64(text);
  if (!value) throw ScriptError("'" + text + "' is not a valid integer value");
  return *value;
}

std::string CommandContext::EnsureVariable(std::string name) {
  if (name.empty()) return name;
  if (!in_.Vars().Exists(name)) {
    name = ToUpper(name);
    in_.Vars().DefineVariable(name, "", tag_);
  }
  return name;
}

std::string CommandContext::TargetStripped(size_t k) {
  std::string raw = Raw(k);
  return EnsureVariable(NameOrAsWritten(raw));
}

std::string CommandContext::TargetAsWritten(size_t k) { return EnsureVariable(Raw(k)); }

void CommandContext::Set(std::string_view name, std::string_view value) { in_.Vars().SetVariable(name, value, tag_); }

}  // namespace qm
