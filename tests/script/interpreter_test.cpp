/*
 * Tests for the interpreter, each run on a script built from test commands. The fixture parses the
 * script and clears the variable store. It then passes the session's command-line assignments and
 * silent flag to the store and runs an Interpreter over the base command table plus a test "Set
 * Variable". The fake host and services answer platform questions from fields the test sets, such
 * as the clock, existing files and the cache base. They also record what the interpreter did:
 * errors shown, registry values deleted, data files loaded and how often a value was asked for.
 * Tests then check variables, exit codes, outcomes and those records.
 */
#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "script/control_flow.h"
#include "script/script_loader.h"
#include "script/trace_log.h"
#include "script_text.h"

namespace qm {
namespace {

using testing::TestCommand;
using testing::TestScript;

// Each error is kept as "caption|text", so a test can split the caption off at the first bar.
struct FakeHost : EngineHost {
  std::vector<std::string> errors;
  bool instanceTaken = false;
  void ShowError(const std::string& caption, const std::string& text) override { errors.push_back(caption + "|" + text); }
  // Acquiring the single-instance lock fails only when a test sets instanceTaken, which is how
  // SingleInstanceStop makes the run stop before any command.
  bool AcquireInstance(const std::string&) override { return !instanceTaken; }
  void ReleaseInstance(const std::string&) override {}
  std::vector<std::string> files;
  bool FileExists(const std::string& path) override {
    return std::find(files.begin(), files.end(), path) != files.end();
  }
  std::string DefaultTargetBase(bool) override { return "C:\\Program Files\\"; }
  std::string CacheBase(bool) { return "C:\\Cache\\"; }
  // A clock the test moves, and how often the date was formatted.
  uint64_t second = 1000;
  // Counts ShortDate calls, so a test can bound how often the date is formatted over many
  // commands.
  int dateCalls = 0;
  uint64_t ClockSecond() override { return second; }
  std::vector<std::string> deletedValues;  // hive/key/value
  void DeleteRegistryValue(Hive hive, const std::string& key, const std::string& value) override {
    // The hive is written as its enum's integer, so expected entries read like "1/key/value".
    deletedValues.push_back(std::to_string(static_cast<int>(hive)) + "/" + key + "/" + value);
  }
  std::string ShortDate() override {
    ++dateCalls;
    // The date text follows the clock: with second at 1000 it is "day1000", and one Advance Clock
    // makes it "day1001".
    return "day" + std::to_string(second);
  }
};

struct FakeServices : RunServices {
  std::string oldLog;
  std::vector<std::string> loadedDataFiles;
  std::string userBase = "C:\\User\\";
  int cacheBaseCalls = 0;
  // Counts calls, and returns a fixed folder for all users and userBase otherwise; userBase is a
  // field so a test command can move it.
  std::string CacheBase(bool allUsers) override {
    ++cacheBaseCalls;
    return allUsers ? "C:\\All\\" : userBase;
  }
  std::string NativeOldLog() override { return oldLog; }
  void LoadDataFile(const std::string& path) override { loadedDataFiles.push_back(path); }
};

// A stand-in for the variable commands: parameter 1 names the variable (with or
// without dollar signs), parameter 2 is expanded.
void TestSetVariable(Interpreter& in) {
  // When StripName gives an empty name, parameter 1 is used as written.
  std::string name = StripName(in.Param(1));
  // The value is expanded before it is stored, so "$OUT$[$ITEM$]" appends to the current OUT.
  in.Vars().SetVariable(name.empty() ? in.Param(1) : name, in.Vars().Expand(in.Param(2)), "Set Variable Action");
}

class InterpreterTest : public ::testing::Test {
 protected:
  // Only the variable store is reset here; the session, host and services keep their state between
  // calls, so tests that run several scripts reset exitCode, errors or recorded lists themselves.
  Interpreter::Outcome Run(const TestScript& source) {
    script = ParseScript(source.Text());
    vars.Clear();
    vars.SetCommandLineAssignments(session.commandLineAssignments);
    vars.SetSilent(session.silent);
    CommandTable table = MakeBaseCommandTable();
    table.Add("Set Variable", TestSetVariable);
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    return interpreter.Run();
  }

  CompiledScript script;
  TVariableManager vars;
  Session session;
  FakeHost host;
  FakeServices services;
};

// Builds a "Set Variable" command with the name as parameter 1 and the value as parameter 2.
TestCommand Set(const std::string& name, const std::string& value) { return {"Set Variable", {name, value}}; }

TEST_F(InterpreterTest, PredefinedVariablesAndCommandLine) {
  session.programPath = "C:\\Media\\setup.exe";
  session.programFolder = "C:\\Media\\";
  session.msiPath = "C:\\Temp\\zyr1\\setup.msi";
  session.wrapperPath = "c:\\wrap\\sfx.exe";
  session.commandLineAssignments = {{"TITLE", "Other"}, {"INSTALL.MODE", "full"}};
  TestScript s;
  s.commands = {Set("SEEN", "$TITLE$|$INSTALL.MODE$|$VERSION$|$MAINTENANCE$|$SILENT$|$WIZARD$")};
  EXPECT_EQ(Run(s), Interpreter::Outcome::Ended);
  // The command-line assignment replaces TITLE and adds INSTALL.MODE before the script's first
  // command reads them.
  EXPECT_EQ(vars.Get("SEEN"), "Other|full|1.0|FALSE|FALSE|NEXT");
  EXPECT_EQ(vars.Get("STARTMENU"), "Demo");
  EXPECT_EQ(vars.Get("TARGETDIR"), "C:\\Program Files\\Demo\\");
  // The engine cache is the user cache base plus a GUID-named folder, and the uninstall link adds
  // the file name taken from programPath.
  EXPECT_EQ(vars.Get("ENGINECACHE"), "C:\\User\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\");
  EXPECT_EQ(vars.Get("UNINSTALLLINK"), vars.Get("ENGINECACHE") + "setup.exe");
  // The wrapper path is split into its folder, with the trailing backslash, and its file name.
  EXPECT_EQ(vars.Get("SFXPATH"), "c:\\wrap\\");
  EXPECT_EQ(vars.Get("SFXFILE"), "sfx.exe");
  // SETUPPATH holds the reference itself, not the expanded folder.
  EXPECT_EQ(vars.Get("SETUPPATH"), "$SFXPATH$");
  EXPECT_EQ(vars.Get("NEWLINE"), "\r\n");
  EXPECT_EQ(vars.Get("KUVO_thMax"), "100");
  EXPECT_EQ(vars.Get("PRODUCTCODE"), "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(session.exitCode, 0);
}

TEST_F(InterpreterTest, DisabledIgnoredAndUnknownCommands) {
  TestScript s;
  s.commands = {
      Set("A", "1"),
      {"Ignore", {}},
      {"Code Folding Region", {"x"}},
      {"Some Future Command", {"y"}},  // unknown names are skipped silently
      Set("B", "2"),
      {"Set Variable", {"C", "3"}, true},  // the last command, disabled
  };
  Run(s);
  EXPECT_EQ(vars.Get("A"), "1");
  EXPECT_EQ(vars.Get("B"), "2");
  EXPECT_FALSE(vars.Exists("C"));
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(InterpreterTest, CommandOfAMissingFamilyIsARunTimeError) {
  TestScript s;
  // "Read Registry" is not in the base table, so reaching it is a run-time error that stops the
  // script before B is set.
  s.commands = {Set("A", "1"), {"Read Registry", {"HKLM"}}, Set("B", "2")};
  Run(s);
  EXPECT_EQ(vars.Get("A"), "1");
  EXPECT_FALSE(vars.Exists("B"));
  ASSERT_EQ(host.errors.size(), 1u);
  const std::string& shown = host.errors[0];
  // The caption is the text before the first bar of the recorded error.
  EXPECT_EQ(shown.substr(0, shown.find('|')), "Demo - Quillmere Wizard");
  EXPECT_NE(shown.find("Runtime error in setup script:\r\n\r\nSource File: test\r\nLine Number: 12\r\n\r\n"
                       "The command \"Read Registry\" is not available in this build."),
            std::string::npos)
      << shown;
  EXPECT_EQ(session.exitCode, 11);
}

TEST_F(InterpreterTest, SilentRunTimeErrorShowsNothingAndKeepsAnExitCodeSet) {
  session.silent = true;
  session.exitCode = 5;
  TestScript s;
  s.commands = {{"Read Registry", {}}};
  Run(s);
  EXPECT_TRUE(host.errors.empty());
  // A silent run shows no message and leaves an exit code that is already set untouched.
  EXPECT_EQ(session.exitCode, 5);
}

TEST_F(InterpreterTest, TerminateWithExitCode) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {{"3010", 3010}, {"abc", 0}, {"$CODE$", 42}};
  for (const Case& c : cases) {
    session.exitCode = 0;
    TestScript s;
    s.commands = {Set("CODE", "42"), {"Terminate with Exit Code", {c.text}}, Set("AFTER", "x")};
    Run(s);
    EXPECT_EQ(session.exitCode, c.code) << c.text;
    // The script stops at Terminate, so the command after it never runs.
    EXPECT_FALSE(vars.Exists("AFTER"));
  }
}

TEST_F(InterpreterTest, ForEach) {
  struct Case {
    const char* list;
    const char* delimiter;
    const char* visited;
  } cases[] = {
      {"a;b;;c", ";", "[a][b][c]"},
      {"", ";", ""},
      {";;;", ";", ""},
      {"a;b", "", "[a;b]"},  // an empty delimiter gives the whole text once
      {"one, two", ", ", "[one][two]"},
  };
  for (const Case& c : cases) {
    TestScript s;
    s.commands = {
        Set("OUT", ""),
        {"For Each", {"$ITEM$", c.delimiter, c.list}},
        Set("OUT", "$OUT$[$ITEM$]"),
        {"Next", {}},
        Set("DONE", "yes"),
    };
    Run(s);
    EXPECT_EQ(vars.Get("OUT"), c.visited) << c.list;
    // The loop variable is removed once the loop ends, and empty items between delimiters are
    // skipped.
    EXPECT_FALSE(vars.Exists("ITEM")) << c.list;
    EXPECT_EQ(vars.Get("DONE"), "yes");
  }
}

TEST_F(InterpreterTest, BreakAndContinueInNestedLoops) {
  TestScript s;
  s.commands = {
      Set("OUT", ""),
      {"For Each", {"O", ",", "1,2,3"}},
      {"For Each", {"I", ",", "a,b,c"}},
      Set("OUT", "$OUT$$O$$I$ "),
      {"Break", {}},
      Set("OUT", "never"),
      {"Next", {}},
      Set("OUT", "$OUT$| "),
      {"Continue", {}},
      Set("OUT", "never"),
      {"Next", {}},
  };
  Run(s);
  // Trace: the outer item 1 adds "1a " and Break leaves the inner loop, then "| " is added and
  // Continue skips "never"; items 2 and 3 repeat this.
  EXPECT_EQ(vars.Get("OUT"), "1a | 2a | 3a | ");
  // The message reads errors[0] only when the expectation fails, that is when the list is not
  // empty.
  EXPECT_TRUE(host.errors.empty()) << host.errors[0];
}

TEST_F(InterpreterTest, GoToLabel) {
  TestScript s;
  s.commands = {
      Set("N", ""),
      {"GoTo Label", {"START"}},
      Set("SKIPPED", "x"),
      {"Label", {"start"}},
      Set("REACHED", "yes"),
  };
  // The label is found although its case differs from the GoTo's.
  Run(s);
  EXPECT_FALSE(vars.Exists("SKIPPED"));
  EXPECT_EQ(vars.Get("REACHED"), "yes");
}

TEST_F(InterpreterTest, GoToOutOfALoopLeavesNoStaleLoopState) {
  // The For Each is left by a GoTo after its first item; when it is reached again it
  // must start over with the full list, not continue the abandoned one.
  TestScript s;
  // Trace: OUT becomes "a" and GoTo leaves the loop. ONCE runs over "go", clears JUMP and jumps
  // back, and the loop restarts at "a", so OUT is "aa". The second time, ONCE's list is empty and
  // the run ends.
  s.commands = {
      Set("OUT", ""),
      Set("JUMP", "go"),
      {"Label", {"AGAIN"}},
      {"For Each", {"ITEM", ",", "a,b,c"}},
      Set("OUT", "$OUT$$ITEM$"),
      {"GoTo Label", {"LEFT"}},
      {"Next", {}},
      {"Label", {"LEFT"}},
      {"For Each", {"ONCE", ",", "$JUMP$"}},  // jumps back to AGAIN the first time only
      Set("JUMP", ""),
      {"GoTo Label", {"AGAIN"}},
      {"Next", {}},
  };
  Run(s);
  EXPECT_EQ(vars.Get("OUT"), "aa");
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(InterpreterTest, RejectedScriptShowsTheCompilationMessageAndEndsWith314) {
  TestScript s;
  s.commands = {Set("A", "1"), {"Next", {}}};
  // A Next without a For Each rejects the script at compile time, so no command runs and A stays
  // unset.
  EXPECT_EQ(Run(s), Interpreter::Outcome::CompileFailed);
  EXPECT_EQ(session.exitCode, 314);
  EXPECT_FALSE(vars.Exists("A"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("Too many NEXT statements"), std::string::npos) << host.errors[0];

  // A message that names a command also names its place in the source.
  host.errors.clear();
  s.commands = {{"Break", {}}};
  Run(s);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("Break not allowed outside of LOOP scope\r\n\r\nSource File: test\r\nLine Number: 11"),
            std::string::npos)
      << host.errors[0];

  // Silent: no message, same exit code.
  host.errors.clear();
  session.silent = true;
  Run(s);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(session.exitCode, 314);
}

TEST_F(InterpreterTest, SingleInstanceStop) {
  host.instanceTaken = true;
  TestScript s;
  // Compiler variables are a flat list of name and value pairs.
  s.compilerVariables = {"SINGLEINSTANCE", "true"};
  s.commands = {Set("RAN", "yes")};
  EXPECT_EQ(Run(s), Interpreter::Outcome::SingleInstanceStop);
  EXPECT_TRUE(session.singleInstanceStop);
  EXPECT_FALSE(vars.Exists("RAN"));
}

TEST_F(InterpreterTest, ParametersExpandCompilerVariables) {
  TestScript s;
  s.compilerVariables = {"GREETING", "Hello from #PRODUCT#", "PRODUCT", "First Setup"};
  // "#name#" is replaced without regard to case and the value is itself expanded; an unknown name
  // and a lone "#" stay as written.
  s.commands = {Set("SEEN", "#greeting#, #UNDEFINED#, #"), Set("PLAIN", "no marks")};
  EXPECT_EQ(Run(s), Interpreter::Outcome::Ended);
  EXPECT_EQ(vars.Get("SEEN"), "Hello from First Setup, #UNDEFINED#, #");
  EXPECT_EQ(vars.Get("PLAIN"), "no marks");
}

// NATIVE_OLDLOG and RECOMMENDEDUPGRADE are set in every case; only the loading of the old data
// file depends on LOADOLDDATA.
TEST_F(InterpreterTest, OlderRevisionsDataIsLoadedOnlyWhenTheScriptAsksForIt) {
  session.msiPath = "C:\\Temp\\zyr1\\setup.msi";
  services.oldLog = "C:\\Cache\\{OLD}";
  host.files = {"C:\\Cache\\{OLD}\\setup.dat"};
  struct Case {
    const char* what;
    std::vector<std::string> compilerVariables;
    bool loaded;
  };
  const std::vector<Case> cases = {
      {"not asked", {}, false},
      {"asked", {"LOADOLDDATA", "TRUE"}, true},
      {"asked for no", {"LOADOLDDATA", "FALSE"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.loadedDataFiles.clear();
    TestScript s;
    s.compilerVariables = c.compilerVariables;
    s.commands = {Set("SEEN", "$NATIVE_OLDLOG$|$RECOMMENDEDUPGRADE$")};
    EXPECT_EQ(Run(s), Interpreter::Outcome::Ended);
    EXPECT_EQ(vars.Get("SEEN"), "C:\\Cache\\{OLD}|TRUE");
    bool loaded = std::find(services.loadedDataFiles.begin(), services.loadedDataFiles.end(),
                            "C:\\Cache\\{OLD}\\setup.dat") != services.loadedDataFiles.end();
    EXPECT_EQ(loaded, c.loaded);
  }
}

TEST_F(InterpreterTest, TraceTags) {
  std::string path = (std::filesystem::temp_directory_path() / "qm_interpreter_trace.txt").string();
  // Another test of this process may have written the first trace line already, so
  // this file is not emptied by its first line: start without it.
  std::remove(path.c_str());
  // The trace file is shared by the process, so it is switched off again before the file is read.
  Trace().SetFile(path);
  session.programFolder = "C:\\Media\\";
  TestScript s;
  s.commands = {Set("LOGGED", path)};
  Run(s);
  Trace().SetFile("");
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string narrow;
  // The file is read as two bytes per character, low byte first; each high byte must be zero, so
  // the text fits one byte per character.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    ASSERT_EQ(bytes[i + 1], '\0');
    narrow.push_back(bytes[i]);
  }
  // This run writes only the opening and closing tag of each phase.
  EXPECT_EQ(narrow,
            "    <Variables>\r\n    </Variables>\r\n    <CompileScript>\r\n    </CompileScript>\r\n"
            "    <BootStrap>\r\n    </BootStrap>\r\n    <kuvo>\r\n    </kuvo>\r\n    <ExitScript>\r\n"
            "    </ExitScript>\r\n");
  std::remove(path.c_str());
}

TEST_F(InterpreterTest, LoopHeadComputesItsValuesOnlyWhenTheirInputsChange) {
  // Test commands: one moves the clock (working on variables only), one changes the
  // machine the cache folder is derived from (counted as changing the system).
  TestScript s;
  const std::string rev = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\";
  s.commands = {
      Set("D1", "$DATE$|$ENGINECACHE$"),
      Set("ENGINECACHE", "tampered"),  // the loop head puts the computed value back
      Set("D2", "$ENGINECACHE$"),
      Set("ALLUSERS", "TRUE"),
      Set("D3", "$ENGINECACHE$|$UNINSTALLLINK$"),
      {"Advance Clock", {}},
      Set("D4", "$DATE$"),
      Set("ALLUSERS", "FALSE"),
      {"Move Cache", {}},
      Set("D5", "$ENGINECACHE$"),
      Set("KUVO_IsCancelled", "TRUE"),
      Set("D6", "$ABORT$"),
  };
  for (int i = 0; i < 1000; ++i) s.commands.push_back(Set("X", std::to_string(i)));
  script = ParseScript(s.Text());
  vars.Clear();
  session.programPath = "C:\\Media\\setup.exe";
  CommandTable table = MakeBaseCommandTable();
  // Set Variable is marked as changing variables only; Move Cache keeps the default effect, so it
  // counts as changing the system.
  table.Add("Set Variable", TestSetVariable, CommandEffect::VariablesOnly);
  table.Add("Advance Clock", [&](Interpreter&) { ++host.second; }, CommandEffect::VariablesOnly);
  table.Add("Move Cache", [&](Interpreter&) { services.userBase = "D:\\Moved\\"; });
  Interpreter interpreter(script, vars, session, host, services, std::move(table));
  interpreter.Run();
  // The first date is formatted at second 1000, and the cache comes from the user base.
  EXPECT_EQ(vars.Get("D1"), "day1000|C:\\User\\" + rev);
  EXPECT_EQ(vars.Get("D2"), "C:\\User\\" + rev);
  // With ALLUSERS TRUE the cache moves to the all-users base, and the uninstall link follows it.
  EXPECT_EQ(vars.Get("D3"), "C:\\All\\" + rev + "|C:\\All\\" + rev + "setup.exe");
  EXPECT_EQ(vars.Get("D4"), "day1001");
  // ALLUSERS is FALSE again and Move Cache has changed userBase, so the cache is recomputed under
  // the new base.
  EXPECT_EQ(vars.Get("D5"), "D:\\Moved\\" + rev);
  // Setting KUVO_IsCancelled to TRUE shows up as ABORT.
  EXPECT_EQ(vars.Get("D6"), "TRUE");
  // A thousand commands that touch none of the inputs cost no platform calls.
  EXPECT_LE(host.dateCalls, 3);
  EXPECT_LE(services.cacheBaseCalls, 8);
}

TEST_F(InterpreterTest, LoopScansOverDeeplyNestedLoopsNeedNoStack) {
  // The outer loop runs once; its Wend scans back, and its While then scans forward,
  // over a hundred thousand loops nested inside each other.
  const int depth = 100000;
  TestScript s;
  s.commands = {Set("I", "0"), {"While", {"I", "0", "0", "FALSE"}}, Set("I", "1"), {"If", {"I", "0", "2", "FALSE"}}};
  for (int i = 0; i < depth; ++i) s.commands.push_back({"While", {"I", "0", "9", "FALSE"}});
  for (int i = 0; i < depth; ++i) s.commands.push_back({"Wend", {}});
  s.commands.push_back({"End", {}});
  s.commands.push_back({"Wend", {}});
  s.commands.push_back(Set("DONE", "yes"));
  EXPECT_EQ(Run(s), Interpreter::Outcome::Ended);
  EXPECT_EQ(vars.Get("DONE"), "yes");
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(InterpreterTest, ResumeEntryCleanUpRemovesOnlyTheEntryTheEngineWrites) {
  // The name "Reboot and Resume" gives the entry (ResumeValueName), or nothing:
  // an empty name would be the keys' default values, and any other name a value
  // of someone else's.
  struct Case {
    const char* productCode;
    const char* removed;
  } cases[] = {
      {"{11111111-2222-3333-4444-555555555555}", "11111111"},
      {"ABC", nullptr},
      {"123456789012", nullptr},
      {"{1234567", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    host.deletedValues.clear();
    TestScript s;
    s.commands = {Set("A", "1")};
    // The product code's form decides whether there is a resume entry to remove: the braced code
    // gives the value "11111111", and each other form gives none.
    s.productCode = c.productCode;
    Run(s);
    if (!c.removed) {
      // The message reads deletedValues[0] only when the expectation fails, that is when a value
      // was deleted.
      EXPECT_TRUE(host.deletedValues.empty()) << c.productCode << ": " << host.deletedValues[0];
      continue;
    }
    // The value is removed from RunOnce and Run under hive 1, then under hive 0, in this order.
    EXPECT_EQ(host.deletedValues,
              (std::vector<std::string>{
                  "1/SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce/11111111",
                  "1/SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run/11111111",
                  "0/SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce/11111111",
                  "0/SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run/11111111",
              }))
        << c.productCode;
  }
}

TEST(ForEachItemTest, TakesItems) {
  // The test pins what is left of the text after each item taken; the leading empty items are
  // skipped, and the last call returns an empty item.
  std::string rest = ";;a;b";
  EXPECT_EQ(NextForEachItem(rest, ";"), "a");
  EXPECT_EQ(NextForEachItem(rest, ";"), "b");
  EXPECT_EQ(rest, ";");
  EXPECT_EQ(NextForEachItem(rest, ";"), "");
}

}  // namespace
}  // namespace qm
