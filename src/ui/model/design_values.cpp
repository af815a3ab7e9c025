/*
 * Turns parsed design values into the property texts a Control stores, and copies an object's
 * properties into its bag. ValueText renders each value kind as the property editor shows it.
 * StoreDesignProperties skips binary and collection values and maps the string lists Lines.Strings
 * and Items.Strings to Text and Items.
 */
#include "ui/model/design_values.h"

#include <charconv>

namespace qm::ui {

namespace {

std::string NumberText(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  // On a to_chars failure the text is "0"; otherwise it is the shortest round-trip form, so 1.5
  // gives "1.5".
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string JoinStrings(const forms::Value& list) {
  std::string out;
  for (size_t i = 0; i < list.list.size(); ++i) {
    if (i) out += "\r\n";
    out += ValueText(list.list[i]);
  }
  return out;
}

}  // namespace

std::string ValueText(const forms::Value& value) {
  switch (value.kind) {
    case forms::ValueKind::Integer:
      return std::to_string(value.integer);
    case forms::ValueKind::Float:
      if (value.float_kind == forms::FloatKind::Currency)
        return NumberText(static_cast<double>(value.integer) / 10000.0);
      return NumberText(value.number);
    case forms::ValueKind::String:
    case forms::ValueKind::Identifier:
      return value.text;
    case forms::ValueKind::Boolean:
      return EditorBool(value.boolean);
    case forms::ValueKind::Set: {
      std::string out = "[";
      for (size_t i = 0; i < value.members.size(); ++i) {
        // Members are joined by commas without blanks, so two members A and B give "[A,B]".
        if (i) out += ',';
        out += value.members[i];
      }
      return out + "]";
    }
    case forms::ValueKind::List:
      return JoinStrings(value);
    case forms::ValueKind::Null:
    case forms::ValueKind::Nil:
    case forms::ValueKind::Collection:
    case forms::ValueKind::Binary:
      // These kinds have no text and give the empty string.
      break;
  }
  return {};
}

void StoreDesignProperties(Control& control, const forms::Object& object) {
  for (const forms::Property& property : object.properties) {
    const forms::Value& value = property.value;
    if (value.kind == forms::ValueKind::Binary || value.kind == forms::ValueKind::Collection) continue;
    if (forms::same_name(property.name, "Lines.Strings")) {
      control.Store("Text", JoinStrings(value));
    } else if (forms::same_name(property.name, "Items.Strings")) {
      control.Store("Items", JoinStrings(value));
    } else {
      control.Store(property.name, ValueText(value));
    }
  }
}

}  // namespace qm::ui
