/*
 * Tests Translations over in-memory files in one support folder. The key file holds one key per
 * entry, the map names the dialog form of control texts, and the original and per-language files
 * hold the texts at the same positions. Command texts are found by key and index, control texts by
 * form and name, and the mode decides which texts change. The tests also cover switching the
 * current language, which names may load, failed and short loads, and the engine text table a
 * language can carry.
 */
#include "bootstrap/translations.h"

#include <gtest/gtest.h>

#include "bootstrap/language_table.h"
#include "fake_languages.h"
#include "script/script_error.h"

namespace qm {
namespace {

using testing::Lines;

constexpr const char* kFolder = "C:\\Temp\\zyr1\\";
// Keys of the message box and the condition; the key file lists each twice, once per text.
const std::string kBox = "{00000001-0000-4000-8000-000000000000}";
const std::string kIf = "{00000002-0000-4000-8000-000000000000}";

// A project with a message box (title, text), a condition (variable, value), a
// localization variable and two texts of the welcome page, in German and French.
class TranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries 1-2 are the box's title and text, 3-4 the condition's variable and value, 5 the
    // localization variable, and 6-7 a label and the form itself.
    Put("Demo.mtx", {kBox, kBox, kIf, kIf, "CODEGEAR$GREETING$CODEGEAR", "TitleLabel", "welcome.dfm"});
    // The map gives the form for control entries and is empty for command texts.
    Put("translations.Map", {"", "", "", "", "", "welcome.dfm", "welcome.dfm"});
    Put("translations.Original", {"Note", "Hello $USER$", "CHOICE", "Yes", "Good day", "Welcome", "$TITLE$ Setup"});
    Put("translations.German", {"Hinweis", "Hallo $USER$ #EDITION#", "CHOICE", "Ja", "Guten Tag", "Willkommen",
                                "$TITLE$ Installation"});
    Put("translations.French", {"Remarque", "Bonjour $USER$", "CHOICE", "Oui", "Bonjour", "Bienvenue",
                                "Installation de $TITLE$"});
    Configure(LocalizationMode::NewOnly);
    // English is listed but has no file, so its load fails.
    translations.SetAvailable({"German", "French", "English"});
  }
  // Loads may replace the engine texts; resetting keeps later tests on the built-in ones.
  void TearDown() override { ResetBootstrapTexts(); }

  void Put(const std::string& name, const std::vector<std::string>& lines) {
    files.Put(kFolder + name, Lines(lines));
  }
  void Configure(LocalizationMode mode) {
    Translations::Setup setup;
    setup.supportFolder = kFolder;
    setup.projectName = "Demo";
    setup.mode = mode;
    // #EDITION# becomes Pro, so the German box text shows the substitution while $USER$ is kept.
    setup.substitute = [](std::string_view text) { return ReplaceAll(text, "#EDITION#", "Pro"); };
    setup.userLanguage = "German";
    translations.Configure(setup);
  }
  // On failure no language is put in effect.
  bool LoadAndUse(const std::string& language) {
    bool ok = translations.Load(language);
    translations.SetCurrent(ok ? language : "");
    return ok;
  }

  testing::FakeTranslationFiles files;
  Translations translations{files};
};

// Text n of a key is the entry n places from the key's first entry: kIf text 2 is entry 4, "Ja".
// An n of 0 or an unknown key leaves the text as given.
TEST_F(TranslationsTest, CommandTextsAreTheNthLineAfterTheirKey) {
  ASSERT_TRUE(LoadAndUse("German"));
  struct Case {
    std::string key;
    int n;
    const char* text;
    const char* expected;
  } cases[] = {
      {kBox, 1, "Note", "Hinweis"},
      {kBox, 2, "Hello $USER$", "Hallo $USER$ Pro"},  // compiler variables substituted, references left
      {kIf, 1, "CHOICE", "CHOICE"},
      {kIf, 2, "Yes", "Ja"},
      {"{00000002-0000-4000-8000-000000000000}", 2, "Yes", "Ja"},
      {"{00000002-0000-4000-8000-00000000000a}", 1, "Yes", "Yes"},  // no such key
      {"codegear$greeting$codegear", 1, "Good day", "Guten Tag"},   // keys compare ignoring case
      {kBox, 0, "Note", "Note"},
  };
  for (const Case& c : cases) EXPECT_EQ(translations.TranslateCommandText(c.key, c.n, c.text), c.expected) << c.key << " " << c.n;
}

// NewOnly, and an unexpanded #LOCMODE#, translate only texts still equal to Original. VarsOnly
// translates only localization variables, whatever their text. All and unknown modes translate any
// text.
TEST_F(TranslationsTest, ModesDecideWhichTextsAreTranslated) {
  struct Case {
    const char* locmode;
    std::string key;
    const char* text;
    const char* expected;
  } cases[] = {
      {"#LOCMODE#", kBox, "Note", "Hinweis"},
      {"#LOCMODE#", kBox, "Notice", "Notice"},  // edited after the translation was made
      {"newonly", kBox, "Notice", "Notice"},
      {"VARSONLY", kBox, "Note", "Note"},
      {"VarsOnly", "CODEGEAR$GREETING$CODEGEAR", "Good day", "Guten Tag"},
      {"VARSONLY", "CODEGEAR$GREETING$CODEGEAR", "Good evening", "Guten Tag"},
      {"ALL", kBox, "Notice", "Hinweis"},
      {"anything else", kBox, "Notice", "Hinweis"},
  };
  for (const Case& c : cases) {
    Configure(LocalizationModeOf(c.locmode));
    translations.SetAvailable({"German"});
    ASSERT_TRUE(LoadAndUse("German"));
    EXPECT_EQ(translations.TranslateCommandText(c.key, 1, c.text), c.expected) << c.locmode << " " << c.text;
  }
}

// Form and name are matched against the map and key entries ignoring case; the form's own entry
// has the form as its name.
TEST_F(TranslationsTest, ControlTextsByDialogAndName) {
  ASSERT_TRUE(LoadAndUse("French"));
  EXPECT_EQ(translations.TranslateControl("welcome.dfm", "TitleLabel"), "Bienvenue");
  EXPECT_EQ(translations.TranslateControl("WELCOME.DFM", "titlelabel"), "Bienvenue");
  EXPECT_EQ(translations.TranslateControl("welcome.dfm", "welcome.dfm"), "Installation de $TITLE$") << "the form";
  EXPECT_EQ(translations.TranslateControl("finish.dfm", "TitleLabel"), std::nullopt);
  EXPECT_EQ(translations.TranslateControl("welcome.dfm", "NextButton"), std::nullopt);
  // 1036 is French's identifier.
  EXPECT_EQ(translations.ProductLanguage(), "1036");
}

// SetCurrent("") stops translation without dropping the loaded lists.
TEST_F(TranslationsTest, NothingIsTranslatedWhileNoLanguageIsInEffect) {
  EXPECT_FALSE(translations.Active());
  EXPECT_EQ(translations.TranslateCommandText(kBox, 1, "Note"), "Note");
  ASSERT_TRUE(LoadAndUse("German"));
  translations.SetCurrent("");  // the script emptied LANGUAGE
  EXPECT_EQ(translations.TranslateCommandText(kBox, 1, "Note"), "Note");
  EXPECT_EQ(translations.TranslateControl("welcome.dfm", "TitleLabel"), std::nullopt);
  EXPECT_EQ(translations.ProductLanguage(), std::nullopt);
  translations.SetCurrent("German");  // and set it back: the lists are still there
  EXPECT_EQ(translations.TranslateCommandText(kBox, 1, "Note"), "Hinweis");
}

// Only listed names with a file in the support folder load; names that could reach outside it,
// such as the file one folder up, are refused.
TEST_F(TranslationsTest, OnlyListedLanguagesWithSafeNamesLoad) {
  files.Put(std::string("C:\\Temp\\") + "translations.Evil", Lines({"x", "x", "x", "x", "x", "x", "x"}));
  struct Case {
    const char* language;
    bool loads;
  } cases[] = {
      {"German", true},  {"german", true},          {"Spanish", false},  // listed nowhere
      {"..\\Evil", false}, {"../Evil", false},      {"C:Evil", false},
      {"Ger..man", false}, {"", false},             {"English", false},  // listed, but its file is gone
  };
  for (const Case& c : cases) EXPECT_EQ(translations.Load(c.language), c.loads) << c.language;
}

// A load failing part-way discards German too, so SetCurrent cannot bring it back until a new load
// succeeds.
TEST_F(TranslationsTest, AFailedLoadLeavesNoMixAndNothingLoaded) {
  ASSERT_TRUE(LoadAndUse("German"));
  // French's key file cannot be read any more: the load fails part-way.
  files.unreadable.push_back(std::string(kFolder) + "Demo.mtx");
  EXPECT_FALSE(LoadAndUse("French"));
  EXPECT_FALSE(translations.Active());
  translations.SetCurrent("German");
  EXPECT_FALSE(translations.Active()) << "German is not loaded any more either";
  EXPECT_EQ(translations.TranslateCommandText(kBox, 1, "Note"), "Note");
  // Once the files are back, a load starts afresh.
  files.unreadable.clear();
  EXPECT_TRUE(LoadAndUse("French"));
  EXPECT_EQ(translations.TranslateCommandText(kBox, 1, "Note"), "Remarque");
}

// German has two entries, so kBox text 2 (entry 2) translates while kIf text 2 (entry 4) and
// TitleLabel (entry 6) throw. Likewise welcome.dfm text 3 would be entry 9, past all seven keys.
TEST_F(TranslationsTest, ShortTranslationFilesAreRunTimeErrorsOfTheLookUp) {
  Put("translations.German", {"Hinweis", "Hallo"});  // four lines short
  ASSERT_TRUE(LoadAndUse("German"));
  EXPECT_EQ(translations.TranslateCommandText(kBox, 2, "Hello $USER$"), "Hallo");
  EXPECT_THROW(translations.TranslateCommandText(kIf, 2, "Yes"), ScriptError);
  EXPECT_THROW(translations.TranslateControl("welcome.dfm", "TitleLabel"), ScriptError);
  // The original texts too, where the mode compares with them.
  Put("translations.Original", {"Note"});
  ASSERT_TRUE(LoadAndUse("German"));
  // NewOnly reads Original to compare, so a one-entry Original throws for kBox text 2 and names
  // that file.
  EXPECT_EQ(translations.TranslateCommandText(kBox, 1, "Note"), "Hinweis");
  try {
    translations.TranslateCommandText(kBox, 2, "Hello $USER$");
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("translations.Original"), std::string::npos) << e.what();
  }
  // A key whose lines run past the key file's end reads nothing past the lists either.
  EXPECT_THROW(translations.TranslateCommandText("welcome.dfm", 3, "x"), ScriptError);
}

// A language's table in shared.translations.<language> replaces the engine texts on load. Loading
// French, which has none, and a failed load both restore the texts in effect at the start.
TEST_F(TranslationsTest, ALanguagesTextTableReplacesTheEngineTextsWhileItIsLoaded) {
  // An unnamed block applies whatever the language, so only text 2 differs from the texts in
  // effect.
  BootstrapTextSet german = *CurrentBootstrapTexts();
  german[1] = "Setup-Ressource nicht gefunden";
  files.Put(std::string(kFolder) + "shared.translations.German", FormatLanguageTable({{"", german}}));
  ASSERT_TRUE(LoadAndUse("German"));
  EXPECT_EQ(BootstrapText(2), "Setup-Ressource nicht gefunden");
  // French has no table: the texts of the start come back, not German's.
  ASSERT_TRUE(LoadAndUse("French"));
  EXPECT_EQ(BootstrapText(2), "Setup resource not found");
  ASSERT_TRUE(LoadAndUse("German"));
  EXPECT_FALSE(LoadAndUse("Spanish"));
  EXPECT_EQ(BootstrapText(2), "Setup resource not found") << "a failed load goes back to the start";
}

}  // namespace
}  // namespace qm
