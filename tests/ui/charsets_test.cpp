/*
 * Checks the charset table in both directions, by name and by value. It also checks
 * CharsetOverride, which turns a variable's text into a charset only when the text is a whole
 * name, matched in any case.
 */
#include "ui/model/charsets.h"

#include <gtest/gtest.h>

namespace qm::ui {
namespace {

TEST(CharsetsTest, EveryNameAndItsValue) {
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
      {"MAC_CHARSET", 77},          {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
      {"JOHAB_CHARSET", 130},       {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
      {"GREEK_CHARSET", 161},       {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
      {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},
      {"RUSSIAN_CHARSET", 204},     {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
      {"OEM_CHARSET", 255},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CharsetByName(c.name)) << c.name;
    EXPECT_EQ(CharsetByName(c.name)->value, c.value) << c.name;
    ASSERT_TRUE(CharsetByValue(c.value)) << c.value;
    EXPECT_EQ(CharsetByValue(c.value)->name, c.name);
  }
  // A value missing from the table, such as 3, gives no entry.
  EXPECT_FALSE(CharsetByValue(3));
}

TEST(CharsetsTest, TheOverrideOfAVariableValue) {
  struct Case {
    const char* value;
    int expected;  // -1: no override, fonts stay as designed
  } cases[] = {
      {"GREEK_CHARSET", 161},   {"greek_charset", 161},   {"Shiftjis_Charset", 128},
      {"", -1},                 {"KLINGON_CHARSET", -1},  {" GREEK_CHARSET", -1},
      {"GREEK_CHARSET\\\\", -1}, {"\\\\", -1},
  };
  // A leading space or any trailing characters defeat the match, and an empty value gives no
  // override.
  for (const Case& c : cases) {
    auto charset = CharsetOverride(c.value);
    EXPECT_EQ(charset ? charset->value : -1, c.expected) << "[" << c.value << "]";
  }
}

}  // namespace
}  // namespace qm::ui
