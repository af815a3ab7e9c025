// Splitting control rules. Where a value itself contains one of the separators
// the split stays sensible: the operator is the first " = " or " <> " of the
// condition (a " <> " further on belongs to the comparison value), and the
// target value runs to the last ";" of the line, so "Caption := a;b;" sets
// "a;b".
#include "ui/forms/control_rules.h"

#include <stdexcept>

#include "script/whole_file.h"

namespace qm::forms {

namespace {

constexpr std::size_t kSkipped = 4;  // "IF (" in the files the tool writes
constexpr std::string_view kThen = ")  THEN  ";
constexpr std::string_view kEqual = " = ";
constexpr std::string_view kNotEqual = " <> ";
constexpr std::string_view kAssign = " := ";

bool only_blanks(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

ControlRule parse_control_rule(std::string_view line) {
  ControlRule rule;
  rule.line.assign(line);
  if (line.size() < kSkipped) return rule;
  const std::string_view rest = line.substr(kSkipped);

  const std::size_t then_at = rest.find(kThen);
  if (then_at == std::string_view::npos) return rule;
  const std::string_view condition = rest.substr(0, then_at);
  const std::string_view action = rest.substr(then_at + kThen.size());

  const std::size_t dot = condition.find('.');
  if (dot == std::string_view::npos || dot == 0) return rule;
  const std::size_t equal_at = condition.find(kEqual, dot + 1);
  const std::size_t not_equal_at = condition.find(kNotEqual, dot + 1);
  if (equal_at == std::string_view::npos && not_equal_at == std::string_view::npos) return rule;
  const bool not_equal = not_equal_at < equal_at;
  const std::size_t op_at = not_equal ? not_equal_at : equal_at;
  const std::size_t op_size = not_equal ? kNotEqual.size() : kEqual.size();
  if (op_at == dot + 1) return rule;  // no property name

  const std::size_t target_dot = action.find('.');
  if (target_dot == std::string_view::npos || target_dot == 0) return rule;
  const std::size_t assign_at = action.find(kAssign, target_dot + 1);
  if (assign_at == std::string_view::npos || assign_at == target_dot + 1) return rule;
  const std::size_t value_at = assign_at + kAssign.size();
  const std::size_t semicolon = action.rfind(';');
  if (semicolon == std::string_view::npos || semicolon < value_at) return rule;
  if (!only_blanks(action.substr(semicolon + 1))) return rule;

  rule.source_control.assign(condition.substr(0, dot));
  rule.source_property.assign(condition.substr(dot + 1, op_at - dot - 1));
  rule.op = not_equal ? RuleOperator::NotEqual : RuleOperator::Equal;
  rule.comparison.assign(condition.substr(op_at + op_size));
  rule.target_control.assign(action.substr(0, target_dot));
  rule.target_property.assign(action.substr(target_dot + 1, assign_at - target_dot - 1));
  rule.target_value.assign(action.substr(value_at, semicolon - value_at));
  rule.parsed = true;
  return rule;
}

std::vector<ControlRule> parse_control_rules(std::string_view text) {
  std::vector<ControlRule> rules;
  std::size_t start = 0;
  std::size_t number = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ControlRule rule = parse_control_rule(text.substr(start, end - start));
    rule.line_number = ++number;
    rules.push_back(std::move(rule));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return rules;
}

std::vector<ControlRule> load_control_rules(const std::string& path) {
  std::string text;
  WholeFileRead read = ReadWholeFileBytes(path, text);
  if (read == WholeFileRead::CannotOpen) throw std::runtime_error("Failed to open rules file '" + path + "'");
  if (read != WholeFileRead::Ok) throw std::runtime_error("Failed to read rules file '" + path + "'");
  return parse_control_rules(text);
}

std::optional<PropertyReference> as_property_reference(std::string_view value) {
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return PropertyReference{std::string(value.substr(0, dot)), std::string(value.substr(dot + 1))};
}

}  // namespace qm::forms
