// The builder's side of translations: the sections of a setup source, the checks
// of what a language lacks or gives too much, and the files the setup reads.
#include <gtest/gtest.h>

#include "bootstrap/language_table.h"
#include "builder/build.h"
#include "builder/source_parser.h"
#include "builder/translatable_texts.h"
#include "script/text.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::ReadArchive;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// The messages of a failed parse or build, one "line: message" each.
std::vector<std::string> Messages(const SourceError& e) {
  std::vector<std::string> out;
  // pos.line is 0-based; messages show it 1-based, matching the expected "line: ..." strings.
  for (const Diagnostic& d : e.diagnostics()) out.push_back(std::to_string(d.pos.line + 1) + ": " + d.message);
  return out;
}

bool AnyStartsWith(const std::vector<std::string>& messages, const std::string& start) {
  for (const std::string& m : messages)
    if (m.rfind(start, 0) == 0) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) out += m + "\n";
  return out;
}

// An unknown language yields two errors: the suggestion, then its entry line, because the header
// was not accepted. A repeated original is an error only within the same language and kind; the
// same original across languages, or in engine texts and translations, is allowed.
TEST(TranslationSections, LanguagesEntriesAndTheirMistakes) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> errors;  // "line: start of the message"; none: it parses
  } cases[] = {
      {"entries of two languages", "[translation German]\nHello = Hallo\n[engine texts french]\nError = Erreur\n", {}},
      {"an older spelling names its language", "[translation portugese (brazil)]\nHello = Olá\n", {}},
      {"an unknown language", "[translation Germn]\nHello = Hallo\n",
       {"6: unknown language \"Germn\"; did you mean \"German\"?", "7: expected a section header"}},
      {"a language must be named", "[translation]\n", {"6: unknown section"}},
      {"an original translated twice", "[translation German]\nHello = Hallo\n[translation German]\nHello = Servus\n",
       {"9: \"Hello\" is already translated into German on line 7"}},
      {"the same original in two languages and kinds",
       "[translation German]\nError = Fehler\n[engine texts German]\nError = Fehler\n[translation French]\nError = Erreur\n", {}},
      {"an empty translation", "[translation German]\nHello =\n", {"7: \"Hello\" has no translation"}},
      {"an entry without =", "[translation German]\nHello\n", {"7: expected \"name = value\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseSetupSource(kProjectHeader + c.text, "setup.qms");
      // Reaching here means the parse succeeded, which only the cases listing no errors allow.
      EXPECT_TRUE(c.errors.empty()) << "no error";
    } catch (const SourceError& e) {
      std::vector<std::string> messages = Messages(e);
      // Counts are asserted first, so messages[i] and c.errors[i] are both in range.
      ASSERT_EQ(messages.size(), c.errors.size()) << Joined(messages);
      for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].rfind(c.errors[i], 0), 0u) << messages[i];
    }
  }
}

TEST(TranslationSections, EntriesKeepBlanksAndLinesTheBlockFormsGive) {
  SetupSource s = ParseSetupSource(kProjectHeader +
                                       "[translation German]\n"
                                       "=\n  | Copying: \n  | Kopieren: \n"
                                       "Two lines = <<T\n  Zwei\n  Zeilen\n  T\n",
                                   "setup.qms");
  ASSERT_EQ(s.translations.size(), 1u);
  const TranslationSection& german = s.translations[0];
  EXPECT_EQ(german.language, "German");
  EXPECT_FALSE(german.engineTexts);
  ASSERT_EQ(german.entries.size(), 2u);
  EXPECT_EQ(german.entries[0].original, "Copying: ");
  EXPECT_EQ(german.entries[0].translated, "Kopieren: ");
  EXPECT_EQ(german.entries[1].translated, "Zwei$NEWLINE$Zeilen");
  EXPECT_EQ(german.entries[1].pos.line + 1, 10);
}

TEST(TranslationSections, AToolChainFileHoldsTranslationsOnly) {
  DiagnosticList problems;
  // Only translation sections are accepted. The [script] header and the line inside it each add a
  // problem, yet the valid German section is still returned.
  auto sections = ParseTranslationsFile("[translation German]\nA = B\n[script]\nMessageBox: x\n", "German.qmt", problems);
  EXPECT_EQ(sections.size(), 1u);
  EXPECT_EQ(problems.size(), 2u) << "the section, and the line in it";
}

TEST(TranslatableTexts, WordsOutsideReferences) {
  const struct {
    const char* text;
    bool words;
  } cases[] = {
      {"$TITLE$", false}, {"$TITLE$ Setup", true}, {"#EDITION#", false}, {"100 %", false},
      {"", false},        {"< &Back", true},        {"$A$$B$", false},   {"Cost: $5", true},
      {"\xC4", true},     {"...", false},
  };
  // Text outside $...$ and #...# references must hold words to count. Digits, spaces and
  // punctuation alone ("100 %", "...") do not, and adjacent references ("$A$$B$") leave nothing.
  // An unclosed "$5" does not hide "Cost".
  for (const auto& c : cases) EXPECT_EQ(HoldsWords(c.text), c.words) << c.text;
}

// A project that translates into German and French, with the texts of every kind
// and the standard welcome page.
class TranslatedBuild : public ::testing::Test {
 protected:
  // The support folder named in Source must exist with at least one file.
  void SetUp() override { WriteFile(tmp / "support" / "readme.txt", "x"); }

  std::string Source(const std::string& german, const std::string& french = "") const {
    return "[project]\n"
           "product code = " + test::kProductCode + "\n"
           "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
           "title = Demo\n"
           "support folder = support\n"
           "[script]\n"                                                  // 6
           "Display Dialog: welcome | WIZARD | TRUE\n"                   // 7
           "MessageBox: $TITLE$ | Install now? | 0 | 1 |\n"              // 8
           "Localization Variable: GREETING | Good day\n"                // 9
           "Define Component: Main Program | TRUE | The program\n"      // 10
           "Set Variable: CHOICE | Yes\n"                                // 11
           "If: CHOICE | 0 | Yes | FALSE\n"                              // 12
           "End\n"                                                       // 13
           "Get Component State: Main Program | STATE\n"                // 14
           "[translation German]\n" + german +                          // 15
           "[translation French]\n" + french;
  }

  std::vector<std::string> Build(const std::string& source) {
    WriteFile(tmp / "setup.qms", source);
    BuildOptions o = test::FakeEngineOptions(tmp.path(), tmp / "setup.qms");
    // zyr.lib is replaced by a 2048-byte fake, so tests can find the language table the build adds
    // after those 2048 bytes.
    WriteFile(tmp / "zyr.lib", test::FakeStub(2048));
    // On success the result is empty, and warnings and archive hold the build's output. On
    // SourceError the messages are returned and archive keeps its previous contents.
    try {
      warnings.clear();
      for (const Diagnostic& w : qm::builder::Build(o)) warnings.push_back(std::to_string(w.pos.line + 1) + ": " + w.message);
      archive = ReadArchive(tmp / "out" / "setup.res");
      return {};
    } catch (const SourceError& e) {
      return Messages(e);
    }
  }

  // A name absent from the archive gives an empty string here, since operator[] inserts one.
  std::vector<std::string> FileLines(const std::string& name) { return SplitLines(archive[name]); }

  const std::string kGerman =
      "Install now? = Jetzt installieren?\n"
      "Good day = Guten Tag\n"
      "Main Program = Hauptprogramm\n"
      "The program = Das Programm\n"
      "Yes = Ja\n";
  const std::string kFrench =
      "Install now? = Installer maintenant ?\n"
      "Good day = Bonjour\n"
      "Main Program = Programme principal\n"
      "The program = Le programme\n";

  TempFolder tmp;
  std::vector<std::string> warnings;
  std::map<std::string, std::string> archive;
};

TEST_F(TranslatedBuild, WritesParallelFilesKeyedAsTheEngineLooksThemUp) {
  ASSERT_EQ(Build(Source(kGerman, kFrench)), std::vector<std::string>());
  EXPECT_EQ(warnings, std::vector<std::string>());
  // All these files run in parallel: line i of each describes the same text, keyed in Demo.mtx,
  // named after the title, and tied to a dialog file through translations.Map.
  std::vector<std::string> keys = FileLines("Demo.mtx"), map = FileLines("translations.Map"),
                           original = FileLines("translations.Original"), german = FileLines("translations.German"),
                           french = FileLines("translations.French"), english = FileLines("translations.English");
  ASSERT_EQ(map.size(), keys.size());
  ASSERT_EQ(original.size(), keys.size());
  ASSERT_EQ(german.size(), keys.size());
  ASSERT_EQ(french.size(), keys.size());
  EXPECT_EQ(english, original) << "the default language is the text itself";
  // Finds the first line whose key matches without regard to case and whose dialog entry equals
  // dialog ("" for script texts). On a miss it records a failure and returns 0.
  auto line = [&](const std::string& key, const std::string& dialog = "") {
    for (size_t i = 0; i < keys.size(); ++i)
      if (EqualsNoCase(keys[i], key) && map[i] == dialog) return i;
    ADD_FAILURE() << "no line for " << key;
    return size_t{0};
  };
  // The message box: its title (nothing to translate) and text on consecutive lines.
  size_t box = line(keys[0]);
  EXPECT_EQ(original[box], "$TITLE$");
  EXPECT_EQ(german[box], "$TITLE$");
  EXPECT_EQ(keys[box + 1], keys[box]);
  EXPECT_EQ(german[box + 1], "Jetzt installieren?");
  EXPECT_EQ(french[box + 1], "Installer maintenant ?");
  // The localization variable under its name.
  size_t greeting = line("CODEGEAR$GREETING$CODEGEAR");
  EXPECT_EQ(german[greeting], "Guten Tag");
  // Set Variable's value and the condition's value where a section lists them; the
  // condition's variable never.
  size_t choice = line(keys[greeting + 3]);
  EXPECT_EQ(german[choice], "Ja");
  EXPECT_EQ(french[choice], "Yes") << "French does not translate it";
  EXPECT_EQ(german[choice + 1], "CHOICE");
  EXPECT_EQ(german[choice + 2], "Ja");
  // The component's name wherever a component command names it.
  EXPECT_EQ(german[choice + 3], "Hauptprogramm");
  // The standard page's texts from the tool chain's translations.
  EXPECT_EQ(german[line("NextButton", "welcome.dfm")], "&Weiter >");
  EXPECT_EQ(french[line("TitleLabel", "welcome.dfm")], "Bienvenue dans l'assistant d'installation de $TITLE$");
  // No German text, including those from the shipped page translations, may carry a carriage
  // return.
  for (const std::string& text : german) EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(TranslatedBuild, TextsNumberedByTheirParameterKeepTheirLines) {
  // A shortcut's name is its text 2 and its description text 4, as the native
  // engine asks for them: lines 1 and 3 of its key stand in between, untranslated.
  std::string source = Source(kGerman + "A tool = Ein Werkzeug\n", kFrench) +
                       "[script]\nCreate Shortcut: $TARGETDIR$tool.cmd | Tool | C:\\Menu | A tool | | | | 0 | 0\n";
  ASSERT_EQ(Build(source), std::vector<std::string>());
  std::vector<std::string> keys = FileLines("Demo.mtx"), german = FileLines("translations.German"),
                           original = FileLines("translations.Original");
  // Finding "Ein Werkzeug" locates text 4. Texts 1 to 3 must sit on the three lines before it
  // under the same key, and "Tool" stays untranslated because German has no entry for it.
  size_t first = 0;
  while (first < german.size() && german[first] != "Ein Werkzeug") ++first;
  ASSERT_GE(first, 3u);
  ASSERT_LT(first, german.size());
  for (size_t i = first - 3; i <= first; ++i) EXPECT_EQ(keys[i], keys[first]);
  EXPECT_NE(keys[first - 4], keys[first]) << "the shortcut's lines start with its text 1";
  EXPECT_EQ(original[first - 3], "$TARGETDIR$tool.cmd");
  EXPECT_EQ(german[first - 2], "Tool");
}

TEST_F(TranslatedBuild, EveryLanguageCarriesTheEngineTextsAndZyrLibTheTable) {
  ASSERT_EQ(Build(Source(kGerman, kFrench)), std::vector<std::string>());
  BootstrapTextSet english;
  // Built-in texts are numbered from 1 and stored 0-based, so german[1] below is text 2.
  for (int i = 1; i <= kBootstrapTextCount; ++i) english[static_cast<size_t>(i - 1)] = BuiltInBootstrapText(i);
  // The per-language file yields German even when applied for an unrelated language name. The
  // table in zyr.lib, by contrast, is selected by the name given.
  BootstrapTextSet german = ApplyLanguageTable(english, archive["shared.translations.German"], "Japanese");
  EXPECT_EQ(german[1], "Setup-Ressource nicht gefunden");
  EXPECT_EQ(german[88], "Setup-Sprache ausw\xE4hlen") << "in code page 1252";
  EXPECT_EQ(ApplyLanguageTable(english, archive["shared.translations.English"], "German"), english);

  std::string zyr = ReadFile(tmp / "out" / "zyr.lib");
  ASSERT_GT(zyr.size(), 2048u);
  // The table is everything after the 2048-byte fake library the build started from.
  std::string table = zyr.substr(2048);
  EXPECT_EQ(ApplyLanguageTable(english, table, "German")[1], "Setup-Ressource nicht gefunden");
  EXPECT_EQ(ApplyLanguageTable(english, table, "French")[1], "Ressource d'installation introuvable");
  EXPECT_EQ(ApplyLanguageTable(english, table, "Japanese"), english) << "other users get the default language";

  // A library from an earlier build gets its table replaced, not a second one.
  WriteFile(tmp / "zyr-again.lib", zyr);
  BuildOptions o = test::FakeEngineOptions(tmp.path(), tmp / "setup.qms");
  WriteFile(tmp / "zyr.lib", zyr);
  qm::builder::Build(o);
  // Building again from a library that already carries a table gives the same bytes, so the old
  // table was replaced, not followed by a second one.
  EXPECT_EQ(ReadFile(tmp / "out" / "zyr.lib"), zyr);
}

// Each error is placed where its cause is. A missing translation is reported at the command's line
// and names the language section's line (21). A stray original is reported at its own entry (21 in
// German). An unrepresentable character is reported at its entry (16).
TEST_F(TranslatedBuild, MissingAndExtraEntriesAreErrorsAtTheirLines) {
  const struct {
    const char* what;
    std::string german, french;
    std::vector<std::string> errors;  // "line: start of the message"
  } cases[] = {
      {"a shown text a language lacks", kGerman, "Good day = Bonjour\nMain Program = Programme principal\nThe program = Le programme\n",
       {"8: \"Install now?\" (\"MessageBox\") has no French translation: add it to [translation French] on line 21"}},
      {"a component's description", kGerman,
       "Install now? = Installer ?\nGood day = Bonjour\nMain Program = Programme principal\n",
       {"10: \"The program\" (\"Define Component\") has no French translation"}},
      {"a misspelt original", kGerman + "Instal now? = Jetzt?\n", kFrench,
       {"21: [translation German] translates \"Instal now?\", which is no text this setup shows or translates; did you mean \"Install now?\"?"}},
      {"a condition's variable is no text", kGerman + "CHOICE = WAHL\n", kFrench, {"21: [translation German] translates \"CHOICE\""}},
      {"a character the code page cannot hold",
       "Install now? = \xE2\x98\x83\nGood day = Guten Tag\nMain Program = Hauptprogramm\nThe program = Das Programm\n", kFrench,
       {"16: translation: character U+2603"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors = Build(Source(c.german, c.french));
    // Each expected message need only start one of the errors; others may appear as well.
    for (const std::string& expected : c.errors) EXPECT_TRUE(AnyStartsWith(errors, expected)) << Joined(errors);
  }
}

TEST_F(TranslatedBuild, ALocalizationVariableHasOneText) {
  std::string source = Source(kGerman, kFrench) + "[script]\nLocalization Variable: GREETING | Good evening\n";
  std::vector<std::string> errors = Build(source);
  EXPECT_TRUE(AnyStartsWith(errors, "27: a translated setup gives a localization variable one text")) << Joined(errors);
}

TEST_F(TranslatedBuild, ASupportFolderCannotHoldTheFilesTheBuildWrites) {
  WriteFile(tmp / "support" / "translations.Map", "x");
  WriteFile(tmp / "setup.qms", Source(kGerman, kFrench));
  BuildOptions o = test::FakeEngineOptions(tmp.path(), tmp / "setup.qms");
  WriteFile(tmp / "zyr.lib", test::FakeStub(2048));
  // A support file named like a file the build writes is a BuildError, not a source error.
  EXPECT_THROW(qm::builder::Build(o), BuildError);
}

TEST_F(TranslatedBuild, LanguagesWithoutEngineTextsKeepThemEnglishWithAWarning) {
  // The Italian entries cover the welcome page's texts as well as the script's, so the build has
  // no errors. Its one warning is for the engine texts.
  ASSERT_EQ(Build(Source(kGerman, kFrench) + "[translation Italian]\n" + "Install now? = Installare?\nGood day = Buongiorno\n"
                  "Main Program = Programma\nThe program = Il programma\n"
                  "Welcome to the Setup Wizard for $TITLE$ = Benvenuti\n"
                  "The wizard will install $TITLE$ on your computer.$NEWLINE$$NEWLINE$It is recommended that you close all other "
                  "applications before continuing.$NEWLINE$$NEWLINE$Click Next to continue, or Cancel to exit Setup. = Testo\n"
                  "< &Back = < &Indietro\n&Next > = &Avanti >\nCancel = Annulla\n"),
            std::vector<std::string>());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("the engine's own messages have no Italian translation"), std::string::npos) << warnings[0];
  // Without engine translations the Italian shared file still exists and carries text 2 in
  // English.
  EXPECT_EQ(SplitLines(archive["shared.translations.Italian"])[1], "Setup resource not found");
}

// The tool chain's translations cover every text of every standard page and every
// engine text, in each language it ships.
TEST(ShippedTranslations, CoverTheStandardPagesAndTheEngineTexts) {
  TempFolder tmp;
  WriteFile(tmp / "support" / "readme.txt", "x");
  std::string script;
  for (const char* page : {"welcome", "license", "readme", "destination", "setuptype", "components", "ready", "progress",
                           "finish", "maintenance"})
    script += std::string("Display Dialog: ") + page + " | WIZARD | TRUE\n";
  WriteFile(tmp / "setup.qms", "[project]\nproduct code = " + test::kProductCode +
                                   "\nrevision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\ntitle = Demo\n"
                                   "support folder = support\n[script]\n" + script +
                                   "[translation German]\n[translation French]\n");
  BuildOptions o = test::FakeEngineOptions(tmp.path(), tmp / "setup.qms");
  WriteFile(tmp / "zyr.lib", test::FakeStub(2048));
  std::vector<Diagnostic> warnings;
  try {
    warnings = qm::builder::Build(o);
  } catch (const SourceError& e) {
    FAIL() << e.what();
  }
  // The streamed message is evaluated only when the expectation fails, so warnings[0] is read only
  // when warnings is non-empty.
  EXPECT_TRUE(warnings.empty()) << warnings[0].message;
  for (const char* language : {"German", "French"}) {
    DiagnosticList problems;
    fs::path file = fs::path(QM_SOURCE_DIR) / "dialogs" / "standard" / "translations" / (std::string(language) + ".qmt");
    std::vector<TranslationSection> sections = ParseTranslationsFile(ReadFile(file), file.string(), problems);
    EXPECT_TRUE(problems.empty()) << language;
    std::set<std::string> engine;
    for (const TranslationSection& section : sections)
      if (section.engineTexts)
        for (const TranslationEntry& entry : section.entries) engine.insert(entry.original);
    for (int i = 1; i <= kBootstrapTextCount; ++i) {
      std::string english = BuiltInBootstrapText(i);
      // Empty built-in texts have nothing to translate and are skipped.
      if (!english.empty()) EXPECT_TRUE(engine.count(english)) << language << " lacks engine text " << i;
    }
  }
}

}  // namespace
}  // namespace qm::builder
