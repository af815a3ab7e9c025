/*
 * Checks that ToCommaText and FromCommaText round-trip lists of strings, quoting an item only when
 * it holds a blank, a tab, a quote, the separator or nothing, and that the delimited variants do
 * the same with another separator. CR, LF and NUL inside items are written as #13, #10 and #0
 * between quoted pieces, so the text stays on one line, and the reader also takes texts written
 * without that escape.
 */
#include "script/comma_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The empty list, one empty item and two empty items must all give different texts, or the round
// trip could not tell them apart.
TEST(CommaTextTest, RoundTripsAwkwardItems) {
  std::vector<std::vector<std::string>> lists = {
      {},
      {"plain"},
      {""},
      {"", ""},
      {"with blank", "a,b", "say \"hi\"", "\"", "tab\there", "line\r\nbreak", "lone\rcr", "lone\nlf"},
      {"trailing ", " leading", "x", ""},
  };
  for (const auto& items : lists) {
    std::string text = ToCommaText(items);
    EXPECT_EQ(FromCommaText(text), items) << text;
  }
}

// A bare word stays bare, an inner quote is doubled, and an empty item becomes "" so it still
// counts as an item.
TEST(CommaTextTest, WritesQuotesOnlyWhereNeeded) {
  EXPECT_EQ(ToCommaText({"a", "b c", "d\"e", ""}), "a,\"b c\",\"d\"\"e\",\"\"");
}

// Outside quotes a blank splits items just like a comma, and a trailing comma adds an empty last
// item.
TEST(CommaTextTest, ReadsUnquotedBlanksAsSeparators) {
  EXPECT_EQ(FromCommaText("a b,c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(FromCommaText("a,"), (std::vector<std::string>{"a", ""}));
}

TEST(CommaTextTest, DelimitedTextQuotesItsOwnSeparatorInsteadOfCommas) {
  std::vector<std::string> items = {"a,b", "c|d", "e f", "g"};
  EXPECT_EQ(ToDelimitedText(items, '|'), "a,b|\"c|d\"|\"e f\"|g");
  EXPECT_EQ(FromDelimitedText(ToDelimitedText(items, '|'), '|'), items);
}

// A lone CR becomes an empty quoted piece followed by #13; in the quote case the quotes are
// doubled inside both quoted pieces around #13. Tabs are never escaped.
TEST(CommaTextTest, LineBreaksInsideItemsNeverBreakTheLine) {
  const struct {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{"line\r\nbreak"}, "\"line\"#13#10\"break\""},
      {{"\r"}, "\"\"#13"},
      {{"end\n", "next"}, "\"end\"#10,next"},
      {{"quote\"\r\"x"}, "\"quote\"\"\"#13\"\"\"x\""},
      {{std::string("nul\0in", 6)}, "\"nul\"#0\"in\""},
      {{"tab\tstays"}, "\"tab\tstays\""},
  };
  for (const auto& c : cases) {
    std::string text = ToCommaText(c.items);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_EQ(FromCommaText(text), c.items) << text;
  }
}

// Unquoted "#13" and "#1" at the start of an item stay literal, while "#x" and "#999" after a
// closing quote are taken as no code and come out as items of their own.
TEST(CommaTextTest, TextsWrittenWithoutTheEscapeStillRead) {
  const struct {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"\"line\r\nbreak\",b", {"line\r\nbreak", "b"}},
      {"#13,\"#10\"", {"#13", "#10"}},
      {"\"a\",#1", {"a", "#1"}},
      {"\"a\"#x", {"a", "#x"}},
      {"\"a\"#999", {"a", "#999"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FromCommaText(c.text), c.items) << c.text;
}

}  // namespace
}  // namespace qm
