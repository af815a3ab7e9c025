/*
 * Tests the variable commands through the interpreter: setting and persisting variables,
 * translation, the special variables that drive the cancel state, download timeout, progress and
 * native logging, and the string, path, environment, arithmetic, expression and bitness commands.
 * Each Run parses a fresh script and clears the variables, then copies the persisted names and
 * bitness mode out of the interpreter, while the session, host, services and fake platform carry
 * over between runs. RecordingServices answers translations from a map and records each progress
 * refresh, log-base check and log flush for the tests to compare.
 */
#include "commands/variable_commands.h"

#include <gtest/gtest.h>

#include <map>

#include "command_run.h"
#include "fake_variable_platform.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm {
namespace {

using testing::FakeVariablePlatform;
using testing::TestCommand;
using testing::TestScript;

using testing::RecordingHost;

// Records what the commands ask of the services; the recordings carry over between Run calls until
// a test replaces the object.
struct RecordingServices : RunServices {
  // Translations by "key|n".
  std::map<std::string, std::string> translations;
  bool progressShown = false;
  std::vector<std::pair<std::string, int>> refreshes;
  // The answer to each log-base check; false makes the command treat the new base as unusable.
  bool logBaseUsable = true;
  std::vector<std::string> preparedLogBases;
  int flushes = 0;

  // Looks up "key|n" and falls back to the text it was given, so a key with no entry leaves the
  // script's text alone.
  std::string Translate(std::string_view key, int n, const std::string& text) override {
    auto it = translations.find(std::string(key) + "|" + std::to_string(n));
    return it == translations.end() ? text : it->second;
  }
  bool ProgressShown() override { return progressShown; }
  void RefreshProgress(const std::string& text, int percent) override { refreshes.emplace_back(text, percent); }
  bool PrepareNativeLogBase(const std::string& base) override {
    preparedLogBases.push_back(base);
    return logBaseUsable;
  }
  void FlushNativeLog() override { ++flushes; }
};

class VariableCommandsTest : public ::testing::Test {
 protected:
  void Run(std::vector<TestCommand> commands) {
    TestScript source;
    source.commands = std::move(commands);
    script = ParseScript(source.Text());
    vars.Clear();
    session.silent = true;  // a run-time error must not wait for a message box
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, platform);
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
    // Copied out before the interpreter is destroyed, so tests can read them after the run.
    persisted = interpreter.persistedVariables;
    bitnessMode = interpreter.bitnessMode;
  }

  CompiledScript script;
  TVariableManager vars;
  Session session;
  RecordingHost host;
  RecordingServices services;
  FakeVariablePlatform platform;
  std::vector<std::string> persisted;
  std::string bitnessMode;
};

TestCommand Cmd(const std::string& name, std::vector<std::string> params) { return {name, std::move(params)}; }
TestCommand Set(const std::string& name, const std::string& value) { return Cmd("Set Variable", {name, value}); }

TEST_F(VariableCommandsTest, SetVariableNamesAndPersistMarker) {
  // The suffix "$KUVO$KUVO$TRUE" marks a variable to persist and is cut from the name; names are
  // stored upper-cased, a name wrapped in dollar signs loses them, a repeated persisted name is
  // listed once, and only the exact TRUE persists.
  Run({
      Set("TITLE$KUVO$KUVO$FALSE", "one"),
      Set("$COMPANY$", "two"),
      Set("newVar$KUVO$KUVO$TRUE", "$TITLE$ and $COMPANY$"),
      Set("NEWVAR$KUVO$KUVO$TRUE", "again"),  // kept once
      Set("LATER$KUVO$KUVO$true", "x"),       // only the exact text TRUE persists
      Set("$KEPT$$KUVO$KUVO$TRUE", "y"),
  });
  EXPECT_EQ(vars.Get("TITLE"), "one");
  EXPECT_EQ(vars.Get("COMPANY"), "two");
  EXPECT_EQ(vars.Get("NEWVAR"), "again");
  EXPECT_EQ(vars.Get("LATER"), "x");
  EXPECT_EQ(vars.Get("KEPT"), "y");
  EXPECT_EQ(persisted, (std::vector<std::string>{"NEWVAR", "KEPT"}));
  // The value is expanded: the third command saw the first two.
  Run({Set("TITLE", "one"), Set("COMPANY", "two"), Set("X", "$TITLE$ and $COMPANY$")});
  EXPECT_EQ(vars.Get("X"), "one and two");
}

TEST(PersistMarkerTest, Split) {
  // Only an exact "TRUE" right after the marker counts, with no trailing blank; a marker alone
  // leaves an empty name.
  EXPECT_EQ(SplitPersistMarker("A$KUVO$KUVO$TRUE").name, "A");
  EXPECT_TRUE(SplitPersistMarker("A$KUVO$KUVO$TRUE").persist);
  EXPECT_FALSE(SplitPersistMarker("A$KUVO$KUVO$TRUE ").persist);
  EXPECT_FALSE(SplitPersistMarker("A$KUVO$KUVO$").persist);
  EXPECT_EQ(SplitPersistMarker("A").name, "A");
  EXPECT_FALSE(SplitPersistMarker("A").persist);
  EXPECT_EQ(SplitPersistMarker("$KUVO$KUVO$TRUE").name, "");
}

TEST_F(VariableCommandsTest, SetVariableTranslatesBeforeExpanding) {
  // The key is the command's GUID with parameter index 1; the translation is taken before
  // expansion, so the variable in the translated text is filled in.
  services.translations[TestScript().Guid(0) + "|1"] = "Willkommen bei $TITLE$";
  Run({Set("GREETING", "Welcome to $TITLE$")});
  EXPECT_EQ(vars.Get("GREETING"), "Willkommen bei Demo");
}

TEST_F(VariableCommandsTest, LocalizationVariableTranslatesUnderTheVariableKey) {
  // The key comes from the target variable's name rather than the command's GUID; OTHER has no
  // entry, so its text is only expanded.
  services.translations["CODEGEAR$GREETING$CODEGEAR|1"] = "Hallo $TITLE$";
  Run({Cmd("Localization Variable", {"$GREETING$", "Hello $TITLE$"}),
       Cmd("Localization Variable", {"OTHER", "Hello $TITLE$"})});
  EXPECT_EQ(vars.Get("GREETING"), "Hallo Demo");
  EXPECT_EQ(vars.Get("OTHER"), "Hello Demo");
}

TEST_F(VariableCommandsTest, AbortSetsTheCancelState) {
  // Setting ABORT to TRUE sets the cancel state that $KUVO_IsCancelled$ reads; the name match
  // ignores case, so "abort" set to FALSE clears it again.
  Run({Set("ABORT", "TRUE"), Set("SEEN", "$KUVO_IsCancelled$")});
  EXPECT_EQ(vars.Get("SEEN"), "TRUE");
  EXPECT_EQ(vars.Get("ABORT"), "TRUE");  // the loop head keeps it in step with the cancel state
  Run({Set("ABORT", "TRUE"), Set("abort", "FALSE")});
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "FALSE");
}

TEST_F(VariableCommandsTest, DownloadTimeout) {
  struct Case {
    const char* value;
    int expected;
  };
  // KUVO_TIMEOUT takes a whole number, 0 included; empty, non-numeric or decimal text gives 10.
  for (const Case& c : {Case{"30", 30}, Case{"abc", 10}, Case{"", 10}, Case{"0", 0}, Case{"12.5", 10}}) {
    session.downloadTimeout = -1;
    Run({Set("KUVO_TIMEOUT", c.value)});
    EXPECT_EQ(session.downloadTimeout, c.expected) << "KUVO_TIMEOUT=" << c.value;
  }
  // Other variables leave the setting alone.
  session.downloadTimeout = 25;
  Run({Set("TIMEOUT", "5")});
  EXPECT_EQ(session.downloadTimeout, 25);
}

TEST_F(VariableCommandsTest, ProgressRefreshesTheDisplayAtOnce) {
  services.progressShown = true;
  // The 150 is capped at 100 in the last refresh.
  Run({Set("PROGRESSTEXT", "Copying"), Set("PROGRESS", "150")});
  // The loop head refreshes before each command on change; the command's own
  // refresh follows each assignment at once.
  std::vector<std::pair<std::string, int>> expected = {
      {"", 0}, {"Copying", 0}, {"Copying", 0}, {"Copying", 100}};
  EXPECT_EQ(services.refreshes, expected);

  services.refreshes.clear();
  services.progressShown = false;
  // With no progress display shown, neither the loop head nor the command refreshes.
  Run({Set("PROGRESS", "50")});
  EXPECT_TRUE(services.refreshes.empty());
}

TEST_F(VariableCommandsTest, NativeLoggingChecksTheNewBase) {
  // A usable new base is checked once and then flushed once.
  Run({Set("NATIVE_LOGGING", "C:\\Logs\\product")});
  EXPECT_EQ(vars.Get("NATIVE_LOGGING"), "C:\\Logs\\product");
  EXPECT_EQ(services.preparedLogBases, std::vector<std::string>{"C:\\Logs\\product"});
  EXPECT_EQ(services.flushes, 1);

  services = RecordingServices();
  services.logBaseUsable = false;
  // An unusable base clears the variable and flushes nothing.
  Run({Set("NATIVE_LOGGING", "Q:\\nowhere\\x")});
  EXPECT_EQ(vars.Get("NATIVE_LOGGING"), "");
  EXPECT_EQ(services.flushes, 0);

  services = RecordingServices();
  // The text "false" is stored as given without a check or flush, and setting it again does
  // nothing more.
  Run({Set("NATIVE_LOGGING", "false"), Set("NATIVE_LOGGING", "false")});
  EXPECT_EQ(vars.Get("NATIVE_LOGGING"), "false");
  EXPECT_TRUE(services.preparedLogBases.empty());
  EXPECT_EQ(services.flushes, 0);

  // Unchanged: nothing to do. Emptied: the pending entries are written out.
  services = RecordingServices();
  Run({Set("NATIVE_LOGGING", "C:\\L\\p"), Set("native_logging", "C:\\L\\p"), Set("NATIVE_LOGGING", "")});
  // One check for the single base; one flush after it and one when the variable is emptied.
  EXPECT_EQ(services.preparedLogBases.size(), 1u);
  EXPECT_EQ(services.flushes, 2);
  EXPECT_EQ(vars.Get("NATIVE_LOGGING"), "");
}

TEST_F(VariableCommandsTest, Environment) {
  // Get Environment expands its name and target; here the lower-case name finds WINDIR, an unknown
  // name yields the name wrapped in percent signs, and an empty name lists every entry, the "=C:"
  // one included, joined by "$NEWLINE$".
  platform.environment["WINDIR"] = "C:\\windows";
  platform.entries = {"=C:=C:\\", "PATH=C:\\bin", "WINDIR=C:\\windows"};
  Run({
      Set("WHICH", "windir"),
      Cmd("Get Environment", {"$WHICH$", "$WIN$"}),
      Cmd("Get Environment", {"NO_SUCH_NAME", "MISSING"}),
      Cmd("Get Environment", {"", "$ALL$"}),
  });
  EXPECT_EQ(vars.Get("WIN"), "C:\\windows");
  EXPECT_EQ(vars.Get("MISSING"), "%NO_SUCH_NAME%");
  EXPECT_EQ(vars.Get("ALL"), "=C:=C:\\$NEWLINE$PATH=C:\\bin$NEWLINE$WINDIR=C:\\windows");
}

TEST_F(VariableCommandsTest, TemporaryFile) {
  session.tempFolder = "C:\\Temp\\";
  Run({Cmd("Get Temporary File", {"$TMP$"})});
  EXPECT_EQ(vars.Get("TMP"), "C:\\Temp\\zyr1.tmp");
  // The file is created, not only named.
  EXPECT_TRUE(platform.Exists("C:\\Temp\\zyr1.tmp"));

  // A failing creation is a run-time error that stops the script before AFTER is set.
  platform.tempFails = true;
  session.exitCode = 0;
  Run({Cmd("Get Temporary File", {"TMP2"}), Set("AFTER", "reached")});
  EXPECT_EQ(session.exitCode, 11) << "a failure is a run-time error";
  EXPECT_EQ(vars.Get("AFTER"), "");
}

TEST_F(VariableCommandsTest, ParseStringThroughTheCommand) {
  // The backslashes fold before the split, which here falls at the last backslash; an empty first
  // target is skipped, and a target in dollar signs is not expanded.
  Run({
      Set("SRC", "C:\\\\dir\\\\file.txt"),
      Cmd("Parse String", {"$SRC$", "\\", "B1", "B2", "1", "FALSE", "FALSE"}),
      Cmd("Parse String", {"a,b", ",", "", "ONLY2", "0", "FALSE", "FALSE"}),
      Cmd("Parse String", {"x-y", "-", "$LEFT$", "", "0", "FALSE", "FALSE"}),
  });
  EXPECT_EQ(vars.Get("B1"), "C:\\dir");  // doubled backslashes fold before the search
  EXPECT_EQ(vars.Get("B2"), "file.txt");
  EXPECT_EQ(vars.Get("ONLY2"), "b");
  EXPECT_FALSE(vars.Exists("")) << "an empty target is not written";
  // Targets are taken as written: "$LEFT$" names a variable with dollar signs in it.
  EXPECT_EQ(vars.Get("$LEFT$"), "x");
  EXPECT_FALSE(vars.Exists("LEFT"));
}

TEST_F(VariableCommandsTest, ReplaceAndConvertCase) {
  Run({
      Set("TEXT", "Line one$NEWLINE$line two"),
      Cmd("Replace String", {"$TEXT$", "LINE", "Row", "TRUE", "TRUE"}),
      Set("PATHV", "c:\\\\Program Files\\\\$TITLE$"),
      Cmd("Convert Case", {"PATHV", "TRUE"}),
      Set("LOWERED", "\xC4RGER"),
      Cmd("Convert Case", {"LOWERED", "FALSE"}),
  });
  // The line break comes back written as text, and the search did not reach into
  // that text: "LINE" ignoring case is no part of a line break.
  EXPECT_EQ(vars.Get("TEXT"), "Row one$NEWLINE$Row two");
  // The value was stored with single backslashes and the title expanded, and is then upper-cased.
  EXPECT_EQ(vars.Get("PATHV"), "C:\\PROGRAM FILES\\DEMO");
  // Lower-casing covers code-page letters, not only ASCII.
  EXPECT_EQ(vars.Get("LOWERED"), "\xE4rger");
}

TEST_F(VariableCommandsTest, ExtractPath) {
  Run({Set("P", "C:\\a\\b\\c.txt"), Cmd("Extract Path", {"P", "4"})});
  EXPECT_EQ(vars.Get("P"), "C:\\a\\");

  session.exitCode = 0;
  // A part code that is not a number stops the script and leaves P unchanged.
  Run({Set("P", "C:\\a\\b\\c.txt"), Cmd("Extract Path", {"P", "four"}), Set("AFTER", "reached")});
  EXPECT_EQ(session.exitCode, 11) << "a part code that is not a number is a run-time error";
  EXPECT_EQ(vars.Get("P"), "C:\\a\\b\\c.txt");
  EXPECT_EQ(vars.Get("AFTER"), "");
}

TEST_F(VariableCommandsTest, ConvertPath) {
  // A relative name resolves against the program folder and comes back with the casing stored on
  // the platform; a path that does not exist comes back empty.
  platform.AddPath("C:\\Media");
  platform.AddPath("C:\\Media\\Setup.ini");
  session.programFolder = "C:\\Media\\";
  Run({
      Set("P", "setup.INI"),
      Cmd("Convert Path", {"P", "FALSE"}),
      Set("Q", "C:\\gone"),
      Cmd("Convert Path", {"Q", "TRUE"}),
  });
  EXPECT_EQ(vars.Get("P"), "C:\\Media\\Setup.ini");
  EXPECT_EQ(vars.Get("Q"), "");
}

TEST_F(VariableCommandsTest, MathematicsKeepsItsGeneratorForTheRun) {
  // Code 13 here yields the sum, 1103515245 + 12345 = 1103527590; 14 seeds the generator and 15
  // draws from it, and the state carries over between commands, so R1 and R2 differ. An operation
  // code given as a variable is not expanded, and a zero divisor still creates DIV0 but leaves it
  // empty.
  std::vector<TestCommand> script = {
      Set("A", "1103515245"),
      Cmd("Mathematics", {"$A$", "12345", "13", "SEEDED"}),
      Cmd("Mathematics", {"42", "", "14", "SEED"}),
      Cmd("Mathematics", {"1000", "", "15", "R1"}),
      Cmd("Mathematics", {"1000", "", "15", "R2"}),
      Set("CODE", "0"),
      Cmd("Mathematics", {"1", "2", "$CODE$", "NOTEXPANDED"}),
      Cmd("Mathematics", {"1", "0", "3", "DIV0"}),
  };
  Run(script);
  EXPECT_EQ(vars.Get("SEEDED"), "1103527590");
  EXPECT_EQ(vars.Get("R1"), "-621");
  EXPECT_EQ(vars.Get("R2"), "-510");
  EXPECT_EQ(vars.Get("NOTEXPANDED"), "");
  EXPECT_TRUE(vars.Exists("DIV0"));
  EXPECT_EQ(vars.Get("DIV0"), "");
}

TEST_F(VariableCommandsTest, EvaluateExpression) {
  // Values are expanded into the expression text; a double quote inside a value stays part of it
  // rather than closing a quoted text, and an unknown variable leaves the expression unparsable,
  // giving ERROR.
  Run({
      Set("A", "two words"),
      Set("B", "two words"),
      Set("Q", "say \"hi\""),
      Cmd("Evaluate Expression", {"$A$ = $B$", "SAME"}),
      Cmd("Evaluate Expression", {"$A$ <> $B$ or \"1\" < \"2\"", "EITHER"}),
      Cmd("Evaluate Expression", {"$Q$ = $Q$", "QUOTES"}),
      Cmd("Evaluate Expression", {"$Q$ = \"say \"", "INSIDE"}),
      // A name that is no variable stays as written and leaves a malformed text.
      Cmd("Evaluate Expression", {"$NOPE$ = $A$", "MALFORMED"}),
  });
  EXPECT_EQ(vars.Get("SAME"), "TRUE");
  EXPECT_EQ(vars.Get("EITHER"), "TRUE");
  EXPECT_EQ(vars.Get("QUOTES"), "TRUE");
  EXPECT_EQ(vars.Get("INSIDE"), "FALSE") << "a quote inside a value cannot end the quoted text";
  EXPECT_EQ(vars.Get("MALFORMED"), "ERROR");
}

TEST_F(VariableCommandsTest, Set64BitMode) {
  struct Case {
    std::vector<std::string> params;
    const char* expected;
  };
  // A parameter counts only as the exact text TRUE: the first selects Win32, the second ia64, the
  // third x64, and when several are TRUE the last wins. With none, the mode stays as it was, and
  // each run starts in Win32.
  const Case cases[] = {
      {{"FALSE", "FALSE", "TRUE"}, "x64"},
      {{"FALSE", "TRUE", "FALSE"}, "ia64"},
      {{"TRUE", "FALSE", "TRUE"}, "x64"},  // the last exact TRUE wins
      {{"true", "FALSE", "FALSE"}, "Win32"},  // exact text only: unchanged
  };
  for (const Case& c : cases) {
    Run({Cmd("Set 64 Bit Mode", c.params)});
    EXPECT_EQ(bitnessMode, c.expected);
  }
  Run({Cmd("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}), Cmd("Set 64 Bit Mode", {"TRUE", "", ""})});
  EXPECT_EQ(bitnessMode, "Win32");
  Run({Cmd("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}), Cmd("Set 64 Bit Mode", {"", "", ""})});
  EXPECT_EQ(bitnessMode, "x64") << "no TRUE leaves the mode unchanged";
}

}  // namespace
}  // namespace qm
