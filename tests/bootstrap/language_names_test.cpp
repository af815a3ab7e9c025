/*
 * Tests the two-way mapping between language names and Windows language identifiers. It covers the
 * built-in table read both ways, name look-ups that ignore case and accept older spellings, and
 * names for identifiers outside the table found through a fake locale's English name. It also
 * covers the user's language read from the locale's hexadecimal digits.
 */
#include "bootstrap/language_names.h"

#include <gtest/gtest.h>

#include "fake_languages.h"

namespace qm {
namespace {

TEST(LanguageNamesTest, NamesAndIdentifiersBothWays) {
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"Arabic", 1025},         {"Chinese (Taiwan)", 1028},      {"Chinese (PRC)", 2052},
      {"German", 1031},         {"English", 1033},               {"Spanish", 3082},
      {"French", 1036},         {"Portuguese (Brazil)", 1046},   {"Portuguese (Portugal)", 2070},
      {"Norwegian", 1044},      {"Vietnamese", 1066},            {"Basque", 1069},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageIdOf(c.name), c.id) << c.name;
    EXPECT_EQ(TableLanguageName(c.id), c.name) << c.id;
    EXPECT_TRUE(IsKnownLanguageName(c.name)) << c.name;
  }
}

// The older spelling "Portugese" resolves but is not a known name, so it is never shown; unknown
// and empty names fall back to 1033, English.
TEST(LanguageNamesTest, NameLookUpsIgnoreCaseAndKnowTheOlderSpellings) {
  EXPECT_EQ(LanguageIdOf("gERMAN"), 1031);
  EXPECT_EQ(LanguageIdOf("PORTUGESE (BRAZIL)"), 1046);
  EXPECT_EQ(LanguageIdOf("portugese (portugal)"), 2070);
  EXPECT_FALSE(IsKnownLanguageName("Portugese (Brazil)")) << "the older spelling is accepted, not shown";
  EXPECT_EQ(LanguageIdOf("Klingon"), 1033);
  EXPECT_EQ(LanguageIdOf(""), 1033);
  EXPECT_EQ(TableLanguageName(3079), std::nullopt);
}

// An identifier the table lacks is named through the locale and maps to a table name when the
// English name matches one; anything else ends as English.
TEST(LanguageNamesTest, IdentifiersOutsideTheTableGoThroughTheSystemsEnglishName) {
  testing::FakeLocale locale;
  EXPECT_EQ(LanguageNameOf(1031, locale), "German");
  EXPECT_EQ(LanguageNameOf(3079, locale), "German") << "German (Austria)";
  EXPECT_EQ(LanguageNameOf(2057, locale), "English");
  EXPECT_EQ(LanguageNameOf(1100, locale), "English") << "a language the table lacks";
  EXPECT_EQ(LanguageNameOf(0, locale), "English") << "one the system does not know";
}

// Digits are hexadecimal: "0c07" is 3079 and reads as German like "0407", while empty or non-hex
// digits give English.
TEST(LanguageNamesTest, UserLanguageFromTheLocalesHexadecimalDigits) {
  struct Case {
    const char* digits;
    const char* name;
  } cases[] = {
      {"0407", "German"}, {"040c", "French"}, {"040C", "French"}, {"0c07", "German"},
      {"0409", "English"}, {"", "English"},   {"zz", "English"},   {"0c0a", "Spanish"},
  };
  testing::FakeLocale locale;
  for (const Case& c : cases) {
    locale.language = c.digits;
    locale.defaultLanguage = "0410";
    EXPECT_EQ(UserLanguageName(locale, LocaleSource::Item::Language), c.name) << c.digits;
    EXPECT_EQ(UserLanguageName(locale, LocaleSource::Item::DefaultLanguage), "Italian");
  }
}

}  // namespace
}  // namespace qm
