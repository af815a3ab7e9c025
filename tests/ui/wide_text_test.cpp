#include "ui/forms/wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "form_test_support.h"

namespace qm::forms {
namespace {

TEST(WideTextTest, Latin1KeepsItsRangeAndMarksTheRest) {
  const struct {
    std::u16string wide;
    std::string ansi;
  } cases[] = {
      {u"", ""},
      {u"Setup", "Setup"},
      {u"caf\u00E9 \u00FF", "caf\xE9 \xFF"},
      {u"\u20AC5", "?5"},
      {u"\U0001F600x", "?x"},                       // a pair is one character
      {std::u16string(1, u'\xD800') + u"x", "?x"},  // a lone surrogate as well
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(latin1_from_wide(c.wide), c.ansi);
  }
}

TEST(WideTextTest, Utf8DecodingReplacesMalformedSequences) {
  const struct {
    const char* label;
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"ascii", "abc", u"abc"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray continuation",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"truncated at the end", "x\xE2\x82", u"x\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
      {"invalid lead byte", "\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide);
  }
}

TEST(WideTextTest, HookCanBeReplacedAndRestored) {
  {
    test::ScopedWideToAnsi upper([](std::u16string_view) { return std::string("HOOKED"); });
    EXPECT_EQ(wide_to_ansi(u"x"), "HOOKED");
  }
  EXPECT_EQ(wide_to_ansi(u"plain"), "plain");
}

TEST(WideTextTest, DefaultConversionOfThisBuild) {
#ifdef _WIN32
  // The system ANSI code page (1252 in the test prefix) has the euro sign and
  // typographic quotes, which Latin-1 lacks.
  EXPECT_EQ(wide_to_ansi(u"\u20AC \u201Cx\u201D \u00E9"), "\x80 \x93x\x94 \xE9");
  EXPECT_EQ(wide_to_ansi(u"\u0416"), "?");
#else
  EXPECT_EQ(wide_to_ansi(u"\u20AC \u201Cx\u201D \u00E9"), "? ?x? \xE9");
#endif
}

}  // namespace
}  // namespace qm::forms
