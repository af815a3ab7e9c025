// The rules file beside each design: one control rule per line, of the form
//
//   IF (Source.Property = value)  THEN  Target.Property := value;
//
// The first four characters are not read. The operator is " = " or " <> ".
// Lines that do not have this shape are kept, marked unparsable, so that line
// numbers stay right and the evaluator can skip them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::forms {

enum class RuleOperator { Equal, NotEqual };

struct ControlRule {
  std::size_t line_number = 0;  // 1-based
  std::string line;             // as read, without the line break
  bool parsed = false;          // false: the line does not fit the rule shape
  std::string source_control;
  std::string source_property;
  RuleOperator op = RuleOperator::Equal;
  std::string comparison;  // may name another control's property (see as_property_reference)
  std::string target_control;
  std::string target_property;
  std::string target_value;  // may name another control's property as well
};

// Splits one line; line_number is left 0.
ControlRule parse_control_rule(std::string_view line);

// Splits a whole rules file. Lines end with CR LF, LF or a lone CR; a line
// break at the very end does not start another line.
std::vector<ControlRule> parse_control_rules(std::string_view text);

// Reads a rules file. A file that cannot be opened is an error
// (std::runtime_error naming the file): every design has one.
std::vector<ControlRule> load_control_rules(const std::string& path);

struct PropertyReference {
  std::string control;
  std::string property;
};

// A rule value that contains a "." names a control's property: the control
// before the first ".", the property after it.
std::optional<PropertyReference> as_property_reference(std::string_view value);

}  // namespace qm::forms
