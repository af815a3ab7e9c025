/*
 * Value, search text and replacement go through the same line-break conversion. When case is
 * ignored, an upper-cased copy is searched, but the pieces are copied from the unchanged text, and
 * the result gets its line breaks converted back.
 */
#include "commands/replace_string.h"

#include "commands/ansi_case.h"
#include "script/variables.h"

namespace qm {

std::optional<std::string> ReplaceString(std::string_view value, std::string_view what, std::string_view with,
                                         bool ignoreCase, bool all) {
  std::string text = NewlinesToBreaks(value);
  std::string find = NewlinesToBreaks(what);
  std::string replacement = NewlinesToBreaks(with);
  if (text.empty() || find.empty() || text.size() < find.size()) return std::nullopt;

  // Upper-casing keeps every character in place, so positions found in the copies
  // apply to the original.
  std::string haystack = ignoreCase ? ToUpperAnsi(text) : text;
  if (ignoreCase) find = ToUpperAnsi(find);

  std::string out;
  size_t pos = 0;
  while (pos <= haystack.size()) {
    size_t hit = haystack.find(find, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(replacement);
    // Resuming after the match keeps hits apart: replacing every "aa" in "aaa" gives one
    // replacement and keeps the last "a".
    pos = hit + find.size();
    if (!all) break;
  }
  out.append(text, pos, std::string::npos);
  return BreaksToNewlines(out);
}

}  // namespace qm
