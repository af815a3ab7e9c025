// "Parse String": cuts a text into two parts at a delimiter or after a count of
// characters.
#pragma once

#include <string>
#include <string_view>

namespace qm {

struct StringParts {
  std::string first;
  std::string second;
  bool operator==(const StringParts&) const = default;
};

// How the text is cut, by the command's mode number:
//   0  at the first occurrence of the delimiter (not found: all of it is first)
//   1  at the last occurrence (not found: all of it is second)
//   2  after the first N characters, N = the delimiter read as an integer
//   3  before the last N characters
// Any other mode, and a count that is not an integer, give two empty parts. An
// empty delimiter occurs nowhere; a negative count takes no characters, as 0 does.
// With ignoreCase the search ignores letter case (code page rules); the parts are
// always cut from the text as given. With trim both parts lose their leading and
// trailing blanks and control characters.
StringParts ParseString(std::string_view text, std::string_view delimiter, std::string_view mode, bool trim,
                        bool ignoreCase);

// Removes leading and trailing characters up to and including the blank.
std::string TrimBlanks(std::string_view text);

}  // namespace qm
