// The engine's own check of a script, run by the builder: each error at the line
// of the command it concerns, as many in one run as make sense.
#include "builder/script_check.h"

#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/source_parser.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::kProjectHeaderLines;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// "line: message" of every error found in script (its first line is line 6).
std::vector<std::string> Errors(const std::string& script, bool sourceComplete = true) {
  SetupSource source = ParseSetupSource(kProjectHeader + script, "setup.qms");
  DiagnosticList problems;
  qm::TVariableManager symbols;
  bool accepted = CheckScript(source, sourceComplete, problems, symbols);
  std::vector<std::string> shown;
  try {
    problems.ThrowIfAny();
  } catch (const SourceError& e) {
    for (const Diagnostic& d : e.diagnostics()) shown.push_back(std::to_string(d.pos.line + 1) + ": " + d.message);
  }
  EXPECT_EQ(accepted, shown.empty()) << script;
  return shown;
}

TEST(ScriptCheck, ReportsEachErrorAtItsLine) {
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> errors;
  } cases[] = {
      {"a well-formed script", "Set Variable: A | 1\nIf: A | 0 | 1 | FALSE\n  GoTo Label: done\nEnd\nLabel: done\n",
       {}},
      {"an If without End, at the If", "If: SILENT | 4 | TRUE | FALSE\n  Set Variable: A | 1\n",
       {"6: Insufficient END statements: this \"If\" has no \"End\""}},
      {"the innermost block left open",
       "If: SILENT | 4 | TRUE | FALSE\nEnd\nWhile: SILENT | 4 | TRUE | FALSE\n  If: SILENT | 4 | TRUE | FALSE\nWend\n",
       {"9: Insufficient END statements: this \"If\" has no \"End\""}},
      {"a surplus End, at that End", "If: SILENT | 4 | TRUE | FALSE\nEnd\nEnd\n",
       {"8: Too many END statements: this \"End\" closes no block"}},
      {"a loop left open", "Repeat\n  Set Variable: A | 1\n",
       {"6: Insufficient UNTIL statements: this \"Repeat\" has no \"Until\""}},
      {"blocks that cross, at the closer, once",
       "While: SILENT | 4 | TRUE | FALSE\nIf: SILENT | 4 | TRUE | FALSE\nWend\nEnd\n",
       {"8: WHILE loop closed outside of CONDITIONAL or REPEAT or FOR EACH loop scope"}},
      {"a disabled End does not count", "If: SILENT | 4 | TRUE | FALSE\n~ End\n",
       {"6: Insufficient END statements: this \"If\" has no \"End\""}},
      {"Break outside a loop", "Break\n", {"6: Break not allowed outside of LOOP scope"}},
      {"an unknown label", "GoTo Label: nowhere\n", {"6: LABEL undefined: NOWHERE"}},
      {"a label defined twice", "Label: a\nLabel: A\n", {"7: LABEL re-defined: A"}},
      {"a malformed expression", "Evaluate Expression: (1 + | R\n",
       {"6: Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct "
        "syntax."}},
      {"a missing result variable", "Get Folder Location: | 20 | FALSE\n", {"6: Variable required"}},
      {"a message of two lines on one", "Install Files: a | b\n",
       {"6: A target folder must be specified for files that are being installed. The value $TARGETDIR$ "
        "represents the destination folder chosen by the user."}},
      {"a condition on a variable never set", "If: NOPE | 0 | 1 | FALSE\nEnd\n", {"6: Variable not defined: NOPE"}},
      {"a wizard loop holds only dialogs", "Wizard Loop\n  Set Variable: A | 1\nEnd\n",
       {"7: Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Errors(c.script), c.errors);
  }
}

// After an error the check goes on with the rest of the script: errors of
// conditions and loops do not break the blocks they open.
TEST(ScriptCheck, GoesOnAfterAnError) {
  EXPECT_EQ(Errors("If: NOPE | 0 | 1 | FALSE\n"
                   "  GoTo Label: missing\n"
                   "Else If: | 0 | 1 | FALSE\n"
                   "End\n"
                   "For Each: | ; | a;b\n"
                   "  Evaluate Expression: ) | R\n"
                   "Next\n"
                   "While: ALSO | 0 | 1 | FALSE\n"
                   "Wend\n"),
            (std::vector<std::string>{"6: Variable not defined: NOPE", "7: LABEL undefined: MISSING",
                                      "8: Variable required", "10: Variable required",
                                      "11: Syntax error in expression. Please review the help topic \"Evaluate "
                                      "Expression\" for the correct syntax.",
                                      "13: Variable not defined: ALSO"}));
  // A structure error first: the commands after it are still checked.
  EXPECT_EQ(Errors("If: SILENT | 4 | TRUE | FALSE\nGoTo Label: missing\n"),
            (std::vector<std::string>{"6: Insufficient END statements: this \"If\" has no \"End\"",
                                      "7: LABEL undefined: MISSING"}));
}

TEST(ScriptCheck, StopsAtTheLimit) {
  std::string script;
  for (int i = 0; i < 50; ++i) script += "GoTo Label: missing" + std::to_string(i) + "\n";
  EXPECT_EQ(Errors(script).size(), kMaxReportedErrors);
}

// When the parser lost lines, a missing closer may be one of them.
TEST(ScriptCheck, BalanceIsNotJudgedOnAnIncompleteSource) {
  EXPECT_EQ(Errors("If: SILENT | 4 | TRUE | FALSE\nGoTo Label: x\n", false),
            (std::vector<std::string>{"7: LABEL undefined: X"}));
}

TEST(ScriptCheck, AcceptedScriptLeavesItsVariablesInTheSymbolTable) {
  SetupSource source = ParseSetupSource(kProjectHeader + "Get Folder Location: PF | 20 | FALSE\n", "setup.qms");
  DiagnosticList problems;
  qm::TVariableManager symbols;
  EXPECT_TRUE(CheckScript(source, true, problems, symbols));
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(symbols.Exists("PF"));
  EXPECT_TRUE(symbols.Exists("TARGETDIR"));  // the engine's own
}

// A source with mistakes of every kind: all of them in one run, each at its line,
// and nothing written.
TEST(Build, ReportsEveryKindOfMistakeAtOnce) {
  TempFolder tmp;
  WriteFile(tmp / "setup.qms",
            kProjectHeader +                      // lines 1-5
                "Set Varible: A | 1\n"            // 6: unknown command
                "If: SILENT | 4 | TRUE | FALSE\n"  // 7: no End
                "  MessageBox: \xE4\xB8\xAD | x | 0 | 1 |\n"  // 8: not in code page 1252
                "GoTo Label: nowhere\n"           // 9: unknown label
                "Evaluate Expression: 1 + | R\n"  // 10: malformed expression
                "[project]\n"
                "layout = many\n");               // 12: not a number
  WriteFile(tmp / "out" / "setup.exe", "previous");
  BuildOptions o;
  o.source = (tmp / "setup.qms").string();
  o.outputFolder = (tmp / "out").string();
  o.stub = o.zyr = (tmp / "missing").string();
  try {
    Build(o);
    FAIL() << "no error";
  } catch (const SourceError& e) {
    std::vector<int> lines;
    for (const Diagnostic& d : e.diagnostics()) lines.push_back(d.pos.line + 1);
    // The parser's mistakes may have lost lines, so the missing End is not judged.
    EXPECT_EQ(lines, (std::vector<int>{6, 8, 9, 10, 12})) << e.what();
  }
  EXPECT_EQ(ReadFile(tmp / "out" / "setup.exe"), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);

  // Without the parser's mistakes the blocks are judged too.
  WriteFile(tmp / "setup.qms", kProjectHeader + "If: SILENT | 4 | TRUE | FALSE\nGoTo Label: nowhere\n");
  try {
    Build(o);
    FAIL() << "no error";
  } catch (const SourceError& e) {
    ASSERT_EQ(e.diagnostics().size(), 2u) << e.what();
    EXPECT_EQ(e.diagnostics()[0].pos.line + 1, kProjectHeaderLines + 1);
    EXPECT_EQ(e.diagnostics()[1].pos.line + 1, kProjectHeaderLines + 2);
  }
}

// The engine's own check can be left out, to build a setup that tests it.
TEST(Build, ScriptCheckCanBeSkipped) {
  TempFolder tmp;
  WriteFile(tmp / "setup.qms", kProjectHeader + "If: SILENT | 4 | TRUE | FALSE\n");
  BuildOptions o;
  o.source = (tmp / "setup.qms").string();
  o.scriptOnly = (tmp / "script.txt").string();
  EXPECT_THROW(Build(o), SourceError);
  EXPECT_FALSE(fs::exists(tmp / "script.txt"));
  o.checkScript = false;
  EXPECT_NO_THROW(Build(o));
  EXPECT_TRUE(fs::exists(tmp / "script.txt"));
}

// As an author sees it: file:line: message, exit status 1.
TEST(Quillbuild, ScriptErrorsOnTheCommandLine) {
  TempFolder tmp;
  WriteFile(tmp / "setup.qms", kProjectHeader +
                                   "If: SILENT | 4 | TRUE | FALSE\nGoTo Label: nowhere\nEvaluate Expression: (1 + | R\n");
  std::string output;
  const std::string source = (tmp / "setup.qms").string();
  EXPECT_EQ(test::RunCommand(std::string(QM_QUILLBUILD) + " " + source + " --script-only " +
                                 (tmp / "s.txt").string(),
                             output),
            1);
  EXPECT_EQ(output, source + ":6: Insufficient END statements: this \"If\" has no \"End\"\n" + source +
                        ":7: LABEL undefined: NOWHERE\n" + source +
                        ":8: Syntax error in expression. Please review the help topic \"Evaluate Expression\" for "
                        "the correct syntax.\n");
}

}  // namespace
}  // namespace qm::builder
