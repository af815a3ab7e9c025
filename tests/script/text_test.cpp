/*
 * Checks the text helpers the script loader relies on: case folding that changes ASCII letters
 * only, line splitting that accepts CR LF, LF or a lone CR, strict integer parsing, path splitting
 * and case-blind replacement.
 */
#include "script/text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TextTest, CaseFoldingTouchesAsciiLettersOnly) {
  // 0xC4 (A with diaeresis in code page 1252) must not be folded: names that differ
  // there are different names.
  EXPECT_TRUE(EqualsNoCase("TargetDir", "TARGETDIR"));
  EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));
  EXPECT_EQ(NoCaseHash{}("Abc"), NoCaseHash{}("aBC"));
  EXPECT_EQ(ToUpper("a\xE4z"), "A\xE4Z");
}

TEST(TextTest, SplitLinesAcceptsEveryLineEnd) {
  std::vector<std::string> expected{"a", "", "b", "c"};
  EXPECT_EQ(SplitLines("a\r\n\r\nb\nc"), expected);
  // A lone CR ends a line just as CR LF does, and a line end at the very end adds no empty last
  // line, so both inputs give the same four lines.
  EXPECT_EQ(SplitLines("a\r\rb\rc\r\n"), expected);
  EXPECT_TRUE(SplitLines("").empty());
}

// Only an optional sign and digits are accepted: blanks, an exponent, a sign alone or a value past
// INT64_MAX all yield nullopt.
TEST(TextTest, ParseIntegersStrictly) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"0", 0}, {"-12", -12}, {"+7", 7}, {"9223372036854775807", INT64_MAX},
      {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1e3", std::nullopt},
      {"9223372036854775808", std::nullopt}, {"-", std::nullopt}, {"$10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt64(c.text), c.value) << c.text;
  // One past INT32_MAX fails the 32-bit parse even though it fits in 64 bits.
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
}

TEST(TextTest, PathParts) {
  EXPECT_EQ(ExtractFileDir("C:\\proj\\My Setup.zyr"), "C:\\proj\\");
  EXPECT_EQ(ExtractFileName("C:\\proj\\My Setup.zyr"), "My Setup.zyr");
  EXPECT_EQ(ExtractFileBaseName("C:\\proj\\My Setup.zyr"), "My Setup");
  // A dot in a folder name is not taken as the extension, so a file without one keeps its whole
  // name.
  EXPECT_EQ(ExtractFileBaseName("/home/a.b/setup"), "setup");
  EXPECT_EQ(WithTrailingBackslash("C:\\x"), "C:\\x\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\x\\"), "C:\\x\\");
}

TEST(TextTest, ReplaceAllNoCase) {
  EXPECT_EQ(ReplaceAllNoCase("#a# and #A#", "#a#", "x"), "x and x");
  // Matches are taken left to right without overlap: "aa" matches at 0, and the one "a" left over
  // is kept.
  EXPECT_EQ(ReplaceAllNoCase("aaa", "aa", "b"), "ba");
}

}  // namespace
}  // namespace qm
