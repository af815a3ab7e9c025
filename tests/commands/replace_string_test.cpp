#include "commands/replace_string.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct ReplaceCase {
  const char* value;
  const char* what;
  const char* with;
  bool ignoreCase;
  bool all;
  std::optional<std::string> expected;
};

TEST(ReplaceStringTest, Replacements) {
  const ReplaceCase cases[] = {
      {"a-b-c", "-", "+", false, false, "a+b-c"},
      {"a-b-c", "-", "+", false, true, "a+b+c"},
      {"a-b-c", "x", "+", false, true, "a-b-c"},
      {"aaaa", "aa", "b", false, true, "bb"},     // occurrences do not overlap
      {"aaa", "a", "aa", false, true, "aaaaaa"},  // the search resumes after the replacement
      {"abc", "abc", "", false, false, ""},
      {"Hello hello HELLO", "hello", "bye", true, true, "bye bye bye"},
      {"Hello hello HELLO", "hello", "bye", false, true, "Hello bye HELLO"},
      {"Hello", "HELLO", "Bye", true, false, "Bye"},
      {"\xC9t\xE9", "\xE9T\xC9", "x", true, false, "x"},  // code-page letters ignore case too
      // Nothing to search for or in: the value is left alone.
      {"", "a", "b", false, true, std::nullopt},
      {"abc", "", "b", false, true, std::nullopt},
      {"ab", "abc", "x", false, true, std::nullopt},
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceString(c.value, c.what, c.with, c.ignoreCase, c.all), c.expected)
        << "value=" << c.value << " what=" << c.what;
  }
}

TEST(ReplaceStringTest, LineBreaksAreWrittenAsNewlineText) {
  EXPECT_EQ(ReplaceString("one\r\ntwo", "two", "2", false, false), "one$NEWLINE$2");
  EXPECT_EQ(ReplaceString("one\r\ntwo", "\r\n", " ", false, false), "one two");
  EXPECT_EQ(ReplaceString("one two", " ", "\r\n", false, false), "one$NEWLINE$two");
  EXPECT_EQ(ReplaceString("a$NEWLINE$b", "$newline$", "-", true, false), "a-b");
  EXPECT_EQ(ReplaceString("a$NEWLINE$b", "\r\n", "-", false, false), "a-b");
}

// A stored value writes its line breaks as "$NEWLINE$"; a search for text that
// spells part of that marker must leave the line breaks whole.
TEST(ReplaceStringTest, SearchDoesNotReachIntoLineBreaks) {
  EXPECT_EQ(ReplaceString("Line one\r\nline two", "line", "Row", true, true), "Row one$NEWLINE$Row two");
  EXPECT_EQ(ReplaceString("Line one$NEWLINE$line two", "LINE", "Row", true, true), "Row one$NEWLINE$Row two");
  EXPECT_EQ(ReplaceString("news$NEWLINE$", "NEW", "old", false, true), "news$NEWLINE$");
  EXPECT_EQ(ReplaceString("a$NEWLINE$b", "$", "#", false, true), "a$NEWLINE$b");
}

}  // namespace
}  // namespace qm
