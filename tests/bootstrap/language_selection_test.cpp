#include "bootstrap/language_selection.h"

#include <gtest/gtest.h>

#include "fake_languages.h"

namespace qm {
namespace {

using testing::Lines;

struct FakeDialog : LanguageDialog {
  std::optional<size_t> answer;  // none: Cancel
  bool shown = false;
  std::vector<std::string> offered;
  size_t preselected = 99;
  std::optional<size_t> Choose(const std::vector<std::string>& languages, size_t selected) override {
    shown = true;
    offered = languages;
    preselected = selected;
    return answer ? answer : std::nullopt;
  }
};

// A project with English (its default) and German translations, run on a German
// Windows unless a test says otherwise.
class LanguageSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.supportFolder = "C:\\Users\\Shared\\Temp\\zyr1\\";  // a folder named Shared drops nothing
    in.projectName = "Demo";
    in.baseName = "setup";
    in.defaultLanguage = "English";
    in.cachedLanguageFile = "C:\\Cache\\{REV}\\setup.lan";
    for (const char* name : {"Demo.mtx", "translations.Map", "translations.English", "translations.Original",
                             "translations.German", "shared.translations.German"})
      files.Put(in.supportFolder + name, Lines({"x"}));
    locale.language = locale.defaultLanguage = "0407";
  }

  LanguageSelection Select() { return SelectLanguage(in, translations, dialog, locale); }

  LanguageSelectionInputs in;
  testing::FakeTranslationFiles files;
  testing::FakeLocale locale;
  FakeDialog dialog;
  Translations translations{files};
};

TEST_F(LanguageSelectionTest, WithoutTheDialogTheDefaultLanguageWins) {
  LanguageSelection s = Select();
  EXPECT_EQ(s.language, "English");
  EXPECT_FALSE(dialog.shown);
  EXPECT_EQ(translations.Available(), (std::vector<std::string>{"English", "German"}));
}

TEST_F(LanguageSelectionTest, TheDialogPreselectsTheUsersLanguage) {
  in.dialogAllowed = true;
  dialog.answer = 0;  // the user picks the first item instead
  LanguageSelection s = Select();
  ASSERT_TRUE(dialog.shown);
  EXPECT_EQ(dialog.offered, (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(dialog.preselected, 1u);
  EXPECT_EQ(s.language, "English");
  EXPECT_FALSE(s.cancelled);
}

TEST_F(LanguageSelectionTest, InitialItem) {
  struct Case {
    const char* userDefault;  // LOCALE_IDEFAULTLANGUAGE
    const char* defaultLanguage;
    size_t expected;
  } cases[] = {
      {"0407", "English", 1},  // the user's language
      {"0c07", "English", 1},  // German (Austria) reads as German
      {"0411", "English", 0},  // Japanese is not offered: the default language
      {"0411", "german", 1},
      {"0411", "Klingon", 0},  // nor is the default: the first item
  };
  in.dialogAllowed = true;
  dialog.answer = 0;
  for (const Case& c : cases) {
    locale.defaultLanguage = c.userDefault;
    locale.language = "0409";  // the other locale item plays no part here
    in.defaultLanguage = c.defaultLanguage;
    Select();
    EXPECT_EQ(dialog.preselected, c.expected) << c.userDefault << " " << c.defaultLanguage;
  }
}

TEST_F(LanguageSelectionTest, SilentRunsTakeThePreselectedLanguageWithoutAsking) {
  in.dialogAllowed = true;
  in.silent = true;
  LanguageSelection s = Select();
  EXPECT_FALSE(dialog.shown);
  EXPECT_EQ(s.language, "German");
}

TEST_F(LanguageSelectionTest, CancellingTheDialogEndsTheSetup) {
  in.dialogAllowed = true;
  EXPECT_TRUE(Select().cancelled);
}

TEST_F(LanguageSelectionTest, MaintenanceAndPatchRunsUseTheCachedLanguageWithoutTheDialog) {
  in.dialogAllowed = true;
  files.Put(in.cachedLanguageFile, Lines({"German"}));
  in.maintenance = true;
  EXPECT_EQ(Select().language, "German");
  EXPECT_FALSE(dialog.shown);

  in.maintenance = false;
  files.Put(in.supportFolder + "setup.msp", "patch");
  EXPECT_EQ(Select().language, "German");
  EXPECT_FALSE(dialog.shown);

  // Without a cached file the default language stays.
  files.Remove(in.cachedLanguageFile);
  EXPECT_EQ(Select().language, "English");
}

TEST_F(LanguageSelectionTest, ACachedLanguageThisSetupDoesNotHaveIsIgnored) {
  in.maintenance = true;
  for (const char* cached : {"..\\..\\Windows\\evil", "French", "", "C:\\x"}) {
    files.Put(in.cachedLanguageFile, Lines({cached}));
    EXPECT_EQ(Select().language, "English") << cached;
  }
}

TEST_F(LanguageSelectionTest, ProjectsWithoutTranslations) {
  // No key file: no translations at all, whatever files lie there.
  files.Remove(in.supportFolder + "Demo.mtx");
  in.dialogAllowed = true;
  LanguageSelection s = Select();
  EXPECT_EQ(s.language, "");
  EXPECT_FALSE(dialog.shown);
  EXPECT_TRUE(translations.Available().empty());

  // A key file but only the map and the originals: nothing to choose from.
  files.Put(in.supportFolder + "Demo.mtx", "x");
  files.Remove(in.supportFolder + "translations.English");
  files.Remove(in.supportFolder + "translations.German");
  EXPECT_EQ(Select().language, "");
  EXPECT_FALSE(dialog.shown);
}

TEST_F(LanguageSelectionTest, TheDefaultLanguageNeedsItsFile) {
  in.defaultLanguage = "French";
  EXPECT_EQ(Select().language, "");
  in.defaultLanguage = "GERMAN";
  EXPECT_EQ(Select().language, "GERMAN");
}

}  // namespace
}  // namespace qm
