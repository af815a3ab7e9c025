// Translations through a whole run: the language chosen at the start, loaded at
// the loop head before the next command, and the command families' texts
// translated under their keys while it is in effect.
#include <gtest/gtest.h>

#include "bootstrap/language_selection.h"
#include "commands/component_commands.h"
#include "commands/component_store.h"
#include "commands/variable_commands.h"
#include "fake_languages.h"
#include "fake_variable_platform.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm {
namespace {

using testing::Lines;
using testing::TestCommand;
using testing::TestScript;

// Support folder of the session; every file the fixture puts is placed under it.
constexpr const char* kFolder = "C:\\Temp\\zyr1\\";

// Accepts the preselected item, so a selection through this dialog never cancels.
struct NoDialog : LanguageDialog {
  std::optional<size_t> Choose(const std::vector<std::string>&, size_t selected) override { return selected; }
};

// The languages' hooks as the engine wires them, over in-memory files.
struct LanguageServices : RunServices {
  explicit LanguageServices(Session& s) : session(s) {}
  // Configures translations from the compiled script before selecting, then returns nullopt only
  // on cancel; an empty language, meaning no translations, is still a result.
  std::optional<std::string> ChooseLanguage(const CompiledScript& script) override {
    Translations::Setup setup;
    setup.supportFolder = session.supportFolder;
    setup.projectName = script.title;
    // An unexpanded "#LOCMODE#" behaves like NewOnly, as the translations tests show.
    setup.mode = LocalizationModeOf(script.ExpandCompilerVariables("#LOCMODE#"));
    setup.substitute = [&script](std::string_view text) { return script.ExpandCompilerVariables(text); };
    translations.Configure(setup);
    LanguageSelectionInputs in;
    in.supportFolder = session.supportFolder;
    in.projectName = script.title;
    in.defaultLanguage = script.defaultLanguage;
    LanguageSelection chosen = SelectLanguage(in, translations, dialog, locale);
    if (chosen.cancelled) return std::nullopt;
    return chosen.language;
  }
  bool LoadLanguage(const std::string& language) override { return translations.Load(language); }
  void SetCurrentLanguage(const std::string& language) override { translations.SetCurrent(language); }
  // The key is a command's identifier or a localization variable's key, and n is the 1-based
  // number of the text within that command.
  std::string Translate(std::string_view key, int n, const std::string& text) override {
    return translations.TranslateCommandText(key, n, text);
  }
  // Gives the loaded language's identifier as a decimal string, such as "1033" for English, or
  // none while no language is in effect.
  std::optional<std::string> ProductLanguage() override { return translations.ProductLanguage(); }

  Session& session;
  testing::FakeTranslationFiles files;
  testing::FakeLocale locale;
  NoDialog dialog;
  Translations translations{files};
};

// Collects error texts so tests can check them; instance requests always succeed.
struct RecordingHost : EngineHost {
  std::vector<std::string> errors;
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
  bool AcquireInstance(const std::string&) override { return true; }
  void ReleaseInstance(const std::string&) override {}
};

class RunTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.supportFolder = kFolder;
    // Silent runs take the preselected language without the dialog; the last test clears this and
    // expects its error to reach ShowError.
    session.silent = true;
    source.commands = {
        {"Set Variable", {"CHOICE", "Yes"}},                         // 0: before any language is loaded
        {"Set Variable", {"LANGUAGE", "German"}},                    // 1
        {"Set Variable", {"ANSWER", "Yes"}},                         // 2: text 1 of its GUID
        {"Localization Variable", {"GREETING", "Good day"}},         // 3
        {"Define Component", {"Main Program", "TRUE", "The program itself"}},  // 4
        {"If", {"CHOICE", "0", "Yes", "FALSE"}},                     // 5: value is text 2
        {"Set Variable", {"BRANCH", "taken"}},                       // 6
        {"End", {}},                                                 // 7
        {"Set Variable", {"LANGUAGE", "Klingon"}},                   // 8: no such translation
        {"Set Variable", {"LATER", "Yes"}},                          // 9: untranslated again
    };
    // One component, Main Program, of size 2048; the size follows it when its name is translated.
    source.components = {"Main Program", "2048"};
    auto guid = [&](size_t i) { return source.Guid(i); };
    // Entry i here keys text i of the other lists. Command 2 has one text, command 4 two (name,
    // description) and the If two (variable, value); command 0 is absent, so CHOICE stays "Yes".
    Put("Demo.mtx", {guid(2), "CODEGEAR$GREETING$CODEGEAR", guid(4), guid(4), guid(5), guid(5), guid(9)});
    // Empty map entries mark command texts rather than controls of a dialog form.
    Put("translations.Map", {"", "", "", "", "", "", ""});
    Put("translations.Original", {"Yes", "Good day", "Main Program", "The program itself", "CHOICE", "Yes", "Yes"});
    Put("translations.German", {"Ja", "Guten Tag", "Hauptprogramm", "Das Programm selbst", "CHOICE", "Ja", "Ja"});
    Put("translations.English", {"Yes", "Good day", "Main Program", "The program itself", "CHOICE", "Yes", "Yes"});
  }

  void Put(const std::string& name, const std::vector<std::string>& lines) {
    services.files.Put(kFolder + name, Lines(lines));
  }

  // Each run parses afresh and clears the variables before applying the command-line assignments,
  // which Clear would otherwise wipe.
  void Run() {
    script = ParseScript(source.Text());
    vars.Clear();
    vars.SetCommandLineAssignments(session.commandLineAssignments);
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, platform);
    RegisterComponentCommands(table, components);
    // Components take their sizes from the parsed script, so this must follow ParseScript.
    components.Initialise(script.componentSizes);
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
  }

  TestScript source;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  RecordingHost host;
  LanguageServices services{session};
  testing::FakeVariablePlatform platform;
  TComponentStore components;
};

// The If compares CHOICE, still "Yes", with its value translated to "Ja", so BRANCH stays empty.
// Klingon has no file, so translation stops and LATER, keyed to "Ja", stays "Yes".
TEST_F(RunTranslationTest, CommandTextsFollowTheLanguageInEffect) {
  Run();
  ASSERT_TRUE(host.errors.empty()) << host.errors[0];
  EXPECT_EQ(vars.Get("CHOICE"), "Yes");
  EXPECT_EQ(vars.Get("ANSWER"), "Ja");
  EXPECT_EQ(vars.Get("GREETING"), "Guten Tag");
  EXPECT_TRUE(components.Exists("Hauptprogramm"));
  EXPECT_EQ(components.Description("Hauptprogramm"), "Das Programm selbst");
  EXPECT_EQ(components.Size("Hauptprogramm"), 2048) << "the translated component keeps its size";
  EXPECT_EQ(vars.Get("BRANCH"), "") << "CHOICE (Yes) is not the translated value Ja";
  EXPECT_EQ(vars.Get("LANGUAGE"), "") << "a language without translations empties LANGUAGE";
  EXPECT_EQ(vars.Get("LATER"), "Yes");
}

// The keys are command 2 (OFF) and command 4 (ON), both "Yes" in Original and "Ja" in German.
TEST_F(RunTranslationTest, EmptyingLanguageStopsTranslatingUntilItIsSetAgain) {
  source.commands = {
      {"Set Variable", {"LANGUAGE", "German"}},
      {"Set Variable", {"LANGUAGE", ""}},
      {"Set Variable", {"OFF", "Yes"}},
      {"Set Variable", {"LANGUAGE", "German"}},
      {"Set Variable", {"ON", "Yes"}},
  };
  Put("Demo.mtx", {source.Guid(2), source.Guid(4)});
  Put("translations.Map", {"", ""});
  Put("translations.Original", {"Yes", "Yes"});
  Put("translations.German", {"Ja", "Ja"});
  Put("translations.English", {"Yes", "Yes"});
  Run();
  EXPECT_EQ(vars.Get("OFF"), "Yes");
  EXPECT_EQ(vars.Get("ON"), "Ja") << "German is still loaded: in effect again without a new load";
}

// The English file gives "Yes!" for ANSWER, so English is loaded before command 0 runs; LANGUAGE
// and the product identifier follow it.
TEST_F(RunTranslationTest, TheDefaultLanguageIsLoadedBeforeTheFirstCommand) {
  source.commands = {{"Set Variable", {"ANSWER", "Yes"}}};
  Put("Demo.mtx", {source.Guid(0)});
  Put("translations.English", {"Yes!"});
  Put("translations.Original", {"Yes"});
  Run();
  EXPECT_EQ(vars.Get("LANGUAGE"), "English");
  EXPECT_EQ(vars.Get("ANSWER"), "Yes!");
  EXPECT_EQ(services.ProductLanguage(), "1033");
}

TEST_F(RunTranslationTest, ACommandLineLanguageOverridesTheChoice) {
  source.commands = {{"Set Variable", {"ANSWER", "Yes"}}};
  Put("Demo.mtx", {source.Guid(0)});
  Put("translations.Original", {"Yes"});
  Put("translations.German", {"Ja"});
  // The assignment sets LANGUAGE before the run, so German loads although no English file exists.
  session.commandLineAssignments = {{"LANGUAGE", "German"}};
  Run();
  EXPECT_EQ(vars.Get("ANSWER"), "Ja");
}

// German holds one entry, so ANSWER (entry 1) still translates and the Localization Variable,
// keyed at entry 2, is the first look-up past the file's end; only that one error, naming the
// file, reaches the host.
TEST_F(RunTranslationTest, AShortTranslationFileIsTheAskingCommandsRunTimeError) {
  session.silent = false;
  Put("translations.German", {"Ja"});
  Run();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("translations.German"), std::string::npos) << host.errors[0];
  EXPECT_NE(host.errors[0].find("Line Number: 14"), std::string::npos) << "the Localization Variable: " << host.errors[0];
}

}  // namespace
}  // namespace qm
