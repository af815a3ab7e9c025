/*
 * Cuts a text in two according to a mode number. Modes 0 and 1 search for the delimiter, in
 * lower-cased copies when case is ignored, and cut around it. Modes 2 and 3 read the delimiter as
 * a count and cut at that offset. Every cut goes through CutAround, and trimming of both parts
 * comes last.
 */
#include "commands/parse_string.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "commands/ansi_case.h"
#include "script/text.h"

namespace qm {

namespace {

// The length characters from pos on are dropped: "a=b" with pos 1, length 1 gives "a" and "b".
StringParts CutAround(std::string_view text, size_t pos, size_t length) {
  return {std::string(text.substr(0, pos)), std::string(text.substr(pos + length))};
}

// A count below zero takes no characters; one beyond the text takes all of it.
size_t ClampCount(int64_t count, size_t size) {
  if (count <= 0) return 0;
  // Compared as uint64 so a large count is not narrowed first: count 10 on "abc" gives 3.
  return static_cast<uint64_t>(count) >= size ? size : static_cast<size_t>(count);
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  // Through unsigned char, bytes above 127 are never blanks; every control character and the space
  // are.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

StringParts ParseString(std::string_view text, std::string_view delimiter, std::string_view mode, bool trim,
                        bool ignoreCase) {
  // Lower-casing keeps every character in place, so positions found in the copies
  // apply to the original.
  std::string haystack = ignoreCase ? ToLowerAnsi(text) : std::string(text);
  std::string needle = ignoreCase ? ToLowerAnsi(delimiter) : std::string(delimiter);

  StringParts parts;
  std::optional<int32_t> modeNumber = ParseInt32(mode);
  // A mode that is not an integer falls to default.
  switch (modeNumber.value_or(-1)) {
    case 0: {
      // find("") would answer 0, so an empty delimiter is sent to the not-found branch.
      size_t pos = needle.empty() ? std::string::npos : haystack.find(needle);
      parts = pos == std::string::npos ? StringParts{std::string(text), {}} : CutAround(text, pos, needle.size());
      break;
    }
    case 1: {
      size_t pos = needle.empty() ? std::string::npos : haystack.rfind(needle);
      parts = pos == std::string::npos ? StringParts{{}, std::string(text)} : CutAround(text, pos, needle.size());
      break;
    }
    case 2:
    case 3: {
      std::optional<int64_t> count = ParseInt64(delimiter);
      // A count that is not an integer gives empty parts, and trim is not applied.
      if (!count) return {};
      size_t n = ClampCount(*count, text.size());
      // "abcdef" with count 2: mode 2 cuts at 2 ("ab", "cdef"), mode 3 at 4 ("abcd", "ef").
      size_t cut = *modeNumber == 2 ? n : text.size() - n;
      parts = CutAround(text, cut, 0);
      break;
    }
    default:
      return {};
  }
  if (trim) {
    parts.first = TrimBlanks(parts.first);
    parts.second = TrimBlanks(parts.second);
  }
  return parts;
}

}  // namespace qm
