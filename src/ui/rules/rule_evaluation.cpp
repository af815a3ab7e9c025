// A rule reads: skip four characters, Source.Property, " = " or " <> ", a
// value, ")  THEN  ", Target.Property, " := ", a value, ";" (the splitting is
// the rules-file reader's, ui/forms/control_rules.h). Values that contain a
// full stop name another control's property and are replaced by its current
// text: the empty text when there is no such control or property, the value
// as written only when reading the property failed.
#include "ui/rules/rule_evaluation.h"

#include "ui/model/class_properties.h"

namespace qm::ui {

namespace {

// Writing a property can run handlers that apply the rules again (a rule that
// sets an edit's text runs its change handler). Well-formed rule sets settle
// at once, since a property written with its current text changes nothing; a
// pair of rules that keep flipping each other is cut off at this depth instead
// of exhausting the stack.
constexpr int kMaxNesting = 8;
int nesting = 0;

PropertyRead ReadProperty(const Page& page, std::string_view control, std::string_view property) {
  Control* found = page.Find(control);
  if (!found || !ControlHasProperty(*found, property)) return PropertyRead::None();
  return found->Get(property);
}

std::string ResolveValue(const Page& page, const std::string& value) {
  auto reference = forms::as_property_reference(value);
  if (!reference) return value;
  PropertyRead read = ReadProperty(page, reference->control, reference->property);
  switch (read.status) {
    case ReadStatus::Ok:
      return read.text;
    case ReadStatus::Missing:
      return {};
    case ReadStatus::Failed:
      break;
  }
  return value;
}

void ApplyRule(Page& page, const forms::ControlRule& rule) {
  if (!rule.parsed) return;
  std::string comparison = ResolveValue(page, rule.comparison);
  std::string current = ReadProperty(page, rule.source_control, rule.source_property).text;
  bool equal = current == comparison;
  bool holds = rule.op == forms::RuleOperator::Equal ? equal : !equal;
  if (!holds) return;
  Control* target = page.Find(rule.target_control);
  // A property the control does not have is not made up for it.
  if (!target || !ControlHasProperty(*target, rule.target_property)) return;
  target->Set(rule.target_property, ResolveValue(page, rule.target_value));
}

}  // namespace

void ApplyControlRules(Page& page) {
  if (nesting >= kMaxNesting) return;
  ++nesting;
  try {
    for (const forms::ControlRule& rule : page.Rules()) ApplyRule(page, rule);
  } catch (...) {
    --nesting;
    throw;
  }
  --nesting;
}

}  // namespace qm::ui
