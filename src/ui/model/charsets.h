// Character-set names a setup may put into CHARSET_OVERRIDE, with their GDI
// values. Dialog fonts take the override; the property text of a font's
// character set is the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm::ui {

struct Charset {
  std::string_view name;
  int value;
};

// The charset a name stands for (compared ignoring case); none when unknown.
std::optional<Charset> CharsetByName(std::string_view name);
// The name of a charset value; none when the value has no name.
std::optional<Charset> CharsetByValue(int value);
// The override CHARSET_OVERRIDE asks for, given its expanded value: active when
// the value, with doubled backslashes folded, names a charset; an empty or
// unknown value leaves the fonts as designed.
std::optional<Charset> CharsetOverride(std::string_view expandedValue);

}  // namespace qm::ui
