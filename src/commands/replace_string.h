// "Replace String": replaces the first or every occurrence of a text inside a
// variable's value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The value with what replaced by with (first occurrence, or all when all is set);
// occurrences do not overlap, and the search resumes after each inserted text. With
// ignoreCase the search ignores letter case (code page rules) and the replacement
// goes in as written. Line breaks in the result are written as the text
// "$NEWLINE$", as a value the command stored before holds them.
// The search sees a line break as a line break, whichever way it is written: a
// search text that happens to spell part of "$NEWLINE$" ("line", "new") must not
// cut line breaks into pieces.
// Empty optional when there is nothing to search for or in: an empty value, an
// empty search text, or a value shorter than the search text (the variable is then
// left as it is).
std::optional<std::string> ReplaceString(std::string_view value, std::string_view what, std::string_view with,
                                         bool ignoreCase, bool all);

}  // namespace qm
