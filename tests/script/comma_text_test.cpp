#include "script/comma_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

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

TEST(CommaTextTest, WritesQuotesOnlyWhereNeeded) {
  EXPECT_EQ(ToCommaText({"a", "b c", "d\"e", ""}), "a,\"b c\",\"d\"\"e\",\"\"");
}

TEST(CommaTextTest, ReadsUnquotedBlanksAsSeparators) {
  EXPECT_EQ(FromCommaText("a b,c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(FromCommaText("a,"), (std::vector<std::string>{"a", ""}));
}

TEST(CommaTextTest, DelimitedTextQuotesItsOwnSeparatorInsteadOfCommas) {
  std::vector<std::string> items = {"a,b", "c|d", "e f", "g"};
  EXPECT_EQ(ToDelimitedText(items, '|'), "a,b|\"c|d\"|\"e f\"|g");
  EXPECT_EQ(FromDelimitedText(ToDelimitedText(items, '|'), '|'), items);
}

}  // namespace
}  // namespace qm
