/*
 * Tests ParseString, which splits text into a StringParts pair as the mode string selects. Modes 0
 * and 1 split at the first or last match of the delimiter, and the delimiter itself goes into
 * neither part. Modes 2 and 3 read the delimiter as a count N and cut after the first N characters
 * or before the last N. Trimming and case-insensitive matching can be switched on, and a count
 * that does not parse or a mode outside 0 to 3 gives two empty parts.
 */
#include "commands/parse_string.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Inputs to ParseString and the two expected parts; in modes 2 and 3 the delimiter field holds the
// count.
struct ParseCase {
  const char* text;
  const char* delimiter;
  const char* mode;
  bool trim;
  bool ignoreCase;
  const char* first;
  const char* second;
};

TEST(ParseStringTest, Modes) {
  // With no match, mode 0 puts the whole text in the first part and mode 1 puts it in the second.
  // For "aaa" split by "aa", mode 1 matches starting at position 1, leaving "a" before it and
  // nothing after. Counts past the length clamp: with 9 in mode 2 the whole text goes first, and
  // in mode 3 it goes second.
  const ParseCase cases[] = {
      // At the first or last delimiter.
      {"a,b,c", ",", "0", false, false, "a", "b,c"},
      {"a,b,c", ",", "1", false, false, "a,b", "c"},
      {"abc", ",", "0", false, false, "abc", ""},
      {"abc", ",", "1", false, false, "", "abc"},
      {"key==value==x", "==", "0", false, false, "key", "value==x"},
      {"key==value==x", "==", "1", false, false, "key==value", "x"},
      {"aaa", "aa", "1", false, false, "a", ""},  // the last start position that matches
      {",abc,", ",", "0", false, false, "", "abc,"},
      {"", ",", "0", false, false, "", ""},
      {"", ",", "1", false, false, "", ""},
      // After N characters, or before the last N.
      {"abcdef", "2", "2", false, false, "ab", "cdef"},
      {"abcdef", "2", "3", false, false, "abcd", "ef"},
      {"abcdef", "0", "2", false, false, "", "abcdef"},
      {"abcdef", "0", "3", false, false, "abcdef", ""},
      {"abcdef", "6", "3", false, false, "", "abcdef"},
      {"abcdef", "9", "3", false, false, "", "abcdef"},
      {"abcdef", "9", "2", false, false, "abcdef", ""},
      {"abcdef", "+2", "2", false, false, "ab", "cdef"},
      // Counts that do not parse, and unknown modes: two empty parts.
      {"abcdef", "x", "2", false, false, "", ""},
      {"abcdef", "", "3", false, false, "", ""},
      {"abcdef", "2.5", "2", false, false, "", ""},
      {"a,b", ",", "4", false, false, "", ""},
      {"a,b", ",", "-1", false, false, "", ""},
      {"a,b", ",", "", false, false, "", ""},
      {"a,b", ",", "zero", false, false, "", ""},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseString(c.text, c.delimiter, c.mode, c.trim, c.ignoreCase), (StringParts{c.first, c.second}))
        << "text=" << c.text << " delimiter=" << c.delimiter << " mode=" << c.mode;
  }
}

// An empty delimiter occurs nowhere, and a negative count takes no characters:
// defined results instead of a crash.
TEST(ParseStringTest, EmptyDelimiterAndNegativeCount) {
  // An empty delimiter is treated as never found. A negative count, even the 64-bit minimum, acts
  // as zero, and the 64-bit maximum in mode 3 clamps to the whole text as the second part.
  const ParseCase cases[] = {
      {"abc", "", "0", false, false, "abc", ""},
      {"abc", "", "1", false, false, "", "abc"},
      {"", "", "0", false, false, "", ""},
      {"abcdef", "-2", "2", false, false, "", "abcdef"},
      {"abcdef", "-2", "3", false, false, "abcdef", ""},
      {"abcdef", "-9223372036854775808", "2", false, false, "", "abcdef"},
      {"abcdef", "-9223372036854775808", "3", false, false, "abcdef", ""},
      {"abcdef", "9223372036854775807", "3", false, false, "", "abcdef"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseString(c.text, c.delimiter, c.mode, c.trim, c.ignoreCase), (StringParts{c.first, c.second}))
        << "text=" << c.text << " delimiter=" << c.delimiter << " mode=" << c.mode;
  }
}

TEST(ParseStringTest, TrimAndLetterCase) {
  // Trimming is applied to each part after the split, removing blanks, tabs, CR and LF. In
  // "\r\nx\r\n" both parts are only CR LF, so both end up empty. Matching without case finds "AND"
  // and "And" for "and", but the parts keep the text's own case. Without case-insensitive
  // matching, "and" is not found and the whole text goes to the first part.
  const ParseCase cases[] = {
      {"  a , b\t", ",", "0", true, false, "a", "b"},
      {"  a , b\t", ",", "0", false, false, "  a ", " b\t"},
      {"\r\nx\r\n", "x", "0", true, false, "", ""},
      {"OneANDtwoAndThree", "and", "0", false, true, "One", "twoAndThree"},
      {"OneANDtwoAndThree", "and", "1", false, true, "OneANDtwo", "Three"},
      {"OneANDtwoAndThree", "and", "0", false, false, "OneANDtwoAndThree", ""},
      // Letters of the code page match their other case too; the parts keep theirs.
      {"Stra\xDF" "E\xC4" "nde", "\xE4", "0", false, true, "Stra\xDF" "E", "nde"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseString(c.text, c.delimiter, c.mode, c.trim, c.ignoreCase), (StringParts{c.first, c.second}))
        << "text=" << c.text << " delimiter=" << c.delimiter << " mode=" << c.mode;
  }
}

}  // namespace
}  // namespace qm
