// Command lines checked against the description of their parameters: the slips
// the engine would read without a word fail the build with the line and the
// parameter; legal but suspicious values are warned about; right lines pass.
#include "builder/parameter_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "builder/build.h"
#include "builder/source_parser.h"
#include "script/command_reference.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::kProjectHeaderLines;

// Holds the check's findings as text, so that whole lists can be compared in one expectation.
struct Checked {
  std::vector<std::string> errors;    // "line: message"
  std::vector<std::string> warnings;  // "line: message"
};

// Parses the shared header plus the script as setup.qms and runs the check. Errors are gathered in
// problems and come out only through the SourceError that ThrowIfAny raises, so errors stays empty
// when nothing was found. Warnings are returned directly.
Checked Check(const std::string& script) {
  SetupSource source = ParseSetupSource(kProjectHeader + script, "setup.qms");
  DiagnosticList problems;
  std::vector<Diagnostic> warnings = CheckParameters(source, problems);
  Checked out;
  try {
    problems.ThrowIfAny();
  } catch (const SourceError& e) {
    // Every diagnostic carried by the one exception is kept, and the 0-based line becomes 1-based.
    // A line with two mistakes would give two entries.
    for (const Diagnostic& d : e.diagnostics()) out.errors.push_back(std::to_string(d.pos.line + 1) + ": " + d.message);
  }
  // Warnings never throw; they are formatted the same way so they compare like errors.
  for (const Diagnostic& d : warnings) out.warnings.push_back(std::to_string(d.pos.line + 1) + ": " + d.message);
  return out;
}

// The script starts on the line after the header, so its first line is numbered
// kProjectHeaderLines + 1. With a 20-line header, every message here would begin "21: ".
const std::string kLine = std::to_string(kProjectHeaderLines + 1) + ": ";

// Each line holds one mistake the engine would otherwise read without complaint. The expected text
// is the full message: the parameter's number and name, the value given, what is expected, and any
// suggestion.
TEST(ParameterCheck, RefusesSlipsWithTheLineAndTheParameter) {
  const struct {
    const char* line;
    const char* message;  // the whole message after "line: "
  } cases[] = {
      // The three slips of a new user.
      {"Get Folder Location: PROGRAMFILES | twenty",
       "parameter 2 (folder) of \"Get Folder Location\" is \"twenty\", not a number: expected one of 0 to 29"},
      {"Write Registry: 0 | 4 | Software\\X | V",
       "parameter 6 (string) of \"Write Registry\" is missing: expected TRUE or FALSE"},
      {"If: MAINTENANCE | 99 | TRUE | FALSE",
       "parameter 2 (comparison) of \"If\" is \"99\", not a comparison: expected 0 to 6 (0 equal, 1 contains, 2 "
       "greater, 3 contains ignoring case, 4 equal ignoring case, 5 exists, 6 greater version)"},
      // A table of others.
      {"If: MAINTENANCE | = | TRUE | FALSE",
       "parameter 2 (comparison) of \"If\" is \"=\", not a comparison: expected 0 to 6 (0 equal, 1 contains, 2 "
       "greater, 3 contains ignoring case, 4 equal ignoring case, 5 exists, 6 greater version); did you mean 0?"},
      {"While: COUNT | 2 | 10 | yes", "parameter 4 (negate) of \"While\" is \"yes\", not TRUE or FALSE; did you mean \"TRUE\"?"},
      {"Get Folder Location: PROGRAMFILES | 30 | FALSE",
       "parameter 2 (folder) of \"Get Folder Location\" is \"30\": expected one of 0 to 29"},
      {"Get Folder Location: PROGRAM FILES | 20 | FALSE",
       "parameter 1 (result) of \"Get Folder Location\" is \"PROGRAM FILES\", not a variable name (letters, digits and _)"},
      {"Get Folder Location: | 20 | FALSE", "parameter 1 (result) of \"Get Folder Location\" is empty: expected the name of the variable"},
      {"Write Registry: 0 | 5 | Software\\X | V | 1 | FALSE | TRUE",
       "parameter 2 (root) of \"Write Registry\" is \"5\": expected one of 0 to 4"},
      {"Write Registry: 0 | 2 | Software\\X | V | 1 | FALSE | EXPANDSTRNG",
       "parameter 7 (type) of \"Write Registry\" is \"EXPANDSTRNG\": expected TRUE or INTEGER (a number), FALSE or "
       "STRING (a string), EXPANDSTRING, APPEND, PREPEND or BINARY; did you mean \"EXPANDSTRING\"?"},
      {"MessageBox: Title | Text | info | 1 |",
       "parameter 3 (icon) of \"MessageBox\" is \"info\", not a number: expected one of 0 to 3"},
      {"Mathematics: five | 2 | 0 | RESULT", "parameter 1 (a) of \"Mathematics\" is \"five\", not a number: expected a whole number"},
      {"Mathematics: 5 | 2 | 16 | RESULT", "parameter 3 (operation) of \"Mathematics\" is \"16\": expected one of 0 to 15"},
      {"Mathematics: 5 | 2 | 0 |", "parameter 4 (result) of \"Mathematics\" is empty: expected the name of the variable"},
      {"Parse String: abcdef | two | FIRST | REST | 2 | FALSE | FALSE",
       "parameter 2 (count) of \"Parse String\" is \"two\", not a number: expected a whole number"},
      {"Parse String: a,b | , | FIRST | REST | 4 | FALSE | FALSE",
       "parameter 5 (mode) of \"Parse String\" is \"4\": expected one of 0 to 3"},
      {"Terminate with Exit Code: abc",
       "parameter 1 (exit code) of \"Terminate with Exit Code\" is \"abc\", not a number: expected a whole number"},
      {"Display Dialog: welcome | WIZARD | TRUE | | | | extra",
       "\"Display Dialog\" takes 6 parameters (dialog, result, wait, condition, not read, skip when); 7 are given"},
      {"Else: x", "\"Else\" takes no parameters; 1 is given"},
      {"Create Shortcut:\n  | $TARGETDIR$a.exe|maybe\n  | A\n  | $PROGRAMS$\n  |\n  |\n  |\n  |\n  | 0\n  | 0",
       "parameter 1 (target) of \"Create Shortcut\" after \"|\" (prevent pinning) is \"maybe\", not TRUE or FALSE"},
      // Written inline, a "|" starts the next parameter.
      {"Register Assembly: $TARGETDIR$A.dll|FALSE|TRUE",
       "\"Register Assembly\" takes 1 parameter (assembly); 3 are given (a value with \"|\" inside, such as "
       "parameter 1's register after \"|\", is written as a block value: a line \"| value\" after the command)"},
      {"Extract Path: FILE | folder", "parameter 2 (part) of \"Extract Path\" is \"folder\", not a number: expected one of 0 to 6"},
      {"System Restore: TRUE | | RESULT | Installing | app", 
       "parameter 5 (type) of \"System Restore\" is \"app\", not a number: expected a whole number"},
  };
  for (const auto& c : cases) {
    Checked checked = Check(std::string(c.line) + "\n");
    // Comparing whole vectors asserts exactly one error, on the script's first line, and no other.
    EXPECT_EQ(checked.errors, std::vector<std::string>{kLine + c.message}) << c.line;
  }
}

// Each line is legal and compiles without error but draws exactly one warning, because the engine
// reads it differently from how it looks. Examples are a result name wrapped in $ and a lower-case
// true where only TRUE counts.
TEST(ParameterCheck, WarnsAboutLegalButSuspiciousValues) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"MessageBox: Title | Text | 0 | 1 | $ANSWER$",
       "parameter 5 (result) of \"MessageBox\" names its variable as written: \"$ANSWER$\" is a variable called "
       "$ANSWER$, not ANSWER; write ANSWER"},
      {"MessageBox: Title | Text | 0 | 9 | ANSWER",
       "parameter 4 (buttons) of \"MessageBox\" is \"9\", not one of 0 to 5: the setup takes its default instead"},
      {"Set 64 Bit Mode: FALSE | FALSE | true",
       "parameter 3 (x64) of \"Set 64 Bit Mode\" is \"true\", which counts as FALSE here: only TRUE in capitals counts"},
      {"Install Files: program | x | $TARGETDIR$", "parameter 2 (not read) of \"Install Files\" is not read: \"x\" has no effect"},
      {"Mathematics: 4 | 0 | 3 | RESULT", "parameter 2 (b) of \"Mathematics\" is 0: a division by zero gives an empty result"},
      {"Run Program As: a.exe | | | 0 | admin | secret | | | TRUE |",
       "parameter 6 (password) of \"Run Program As\" is written into the setup in the clear: anyone with the setup "
       "can read it; give it when the setup runs instead (a variable set from its command line or a dialog)"},
      {"If: $FLAG$ | 5 | | FALSE",
       "parameter 1 (variable) of \"If\" is \"$FLAG$\": comparison 5 tests the name as written, a variable called "
       "$FLAG$; write FLAG"},
      {"Set Variable: KEEP$KUVO$KUVO$true | 1",
       "parameter 1 (variable) of \"Set Variable\" keeps the value for maintenance runs only with $KUVO$KUVO$TRUE "
       "written exactly; \"true\" counts as FALSE"},
  };
  for (const auto& c : cases) {
    Checked checked = Check(std::string(c.line) + "\n");
    // The ternary keeps the message from indexing an empty vector.
    EXPECT_TRUE(checked.errors.empty()) << c.line << ": " << (checked.errors.empty() ? "" : checked.errors[0]);
    EXPECT_EQ(checked.warnings, std::vector<std::string>{kLine + c.message}) << c.line;
  }
}

// Values wrapped in $ or # are left for the run to decide and pass unchecked. Block values may
// hold "|" inside a parameter, and a line starting with ~ is disabled and never checked.
TEST(ParameterCheck, PassesRightLinesAndLeavesRunTimeValuesToTheRun) {
  const char* lines[] = {
      "Get Folder Location: PROGRAMFILES | 20 | FALSE",
      "Get Folder Location: WHERE | $CODE$ | $ALL$",  // values decided at run time
      "Get File Version: $TARGETDIR$app.exe | $VERSION$",  // a name that may be written between $
      "Get Folder Location: PROGRAMFILES | #FOLDER# | TRUE",
      "Write Registry: 0 | 4 | Software\\X | V | $TARGETDIR$ | TRUE | FALSE",
      "Write Registry: 10 | 2 | Software\\X | V | 1 | FALSE | true",
      "Write Registry: 0 | 1 | Software\\X | V | 00FF | FALSE | binary",
      "Write Registry: 0 | 2 | Software\\X | Count | 42 | FALSE | INTEGER",
      "Write Registry: 0 | 1 | Software\\X | V | text | TRUE",
      "If: MAINTENANCE | 4 | TRUE | FALSE",
      "If: $MAINTENANCE$ | 4 | TRUE | -1",
      "Else If: VERSION | 6 | 1.9",
      "Mathematics: A | | 11 | CODE",  // operation 11 reads a text and no B
      "Mathematics: 7 | 3 | 13 |",   // seeding needs no result
      "Mathematics: $X$ | $Y$ | $OP$ | R",
      "Parse String: a,b,c | , | FIRST | | 0 | FALSE | FALSE",
      "Install Files: program | | $TARGETDIR$",
      "Display Dialog: progress | | FALSE",
      "Display Dialog: components | WIZARD | TRUE | PERSONALIZED | | FALSE",
      "MessageBox: $TITLE$ | Text | 0 | 1 |",
      // A "|" inside a value: written as a block value.
      "Create Shortcut:\n  | $TARGETDIR$a.exe|TRUE\n  | A\n  | $PROGRAMS$\n  |\n  |\n  |\n  |\n  | 0|APP.ID\n  | 0|78X",
      "Copy/Move Local Files: $OLD$ | *.cfg | $TARGETDIR$ | | TRUE\n  | |TRUE",
      "Register Assembly:\n  | $TARGETDIR$A.dll|TRUE|TRUE",
      "Run Program As: a.exe | | | 0 | $USER$ | $PASSWORD$ | | | TRUE |",
      "Extract 7Zip Archive: $SUPPORTDIR$x.7z | $TARGETDIR$ | RESULT | archive password | TRUE | TRUE",
      "System Restore: FALSE | | | | | $SEQUENCE$ | FALSE",
      "Apply Changes",
      "Comment: anything | at all | here",
      "Set Variable: KEEP$KUVO$KUVO$TRUE | 1",
      "Web Media Block: PROGRAM | https://downloads.example.invalid/PROGRAM.7zip",
      "~ Get Folder Location: PROGRAMFILES | twenty",  // disabled: never run
  };
  for (const char* line : lines) {
    Checked checked = Check(std::string(line) + "\n");
    // gtest builds the text after << only when the expectation fails, so errors[0] is read only
    // when an error exists.
    EXPECT_TRUE(checked.errors.empty()) << line << ": " << checked.errors[0];
    EXPECT_TRUE(checked.warnings.empty()) << line << ": " << checked.warnings[0];
  }
}

// One empty parameter past the last one the command takes draws only a warning. By contrast, the
// Register Assembly case above, whose extra values are not empty, is an error.
TEST(ParameterCheck, TakesEmptyParametersPastTheLastAsAWarning) {
  Checked checked = Check("Delete Share: PRINTER|\n");
  EXPECT_TRUE(checked.errors.empty());
  EXPECT_EQ(checked.warnings, std::vector<std::string>{kLine + "\"Delete Share\" takes 1 parameter (share); 2 are "
            "given (a value with \"|\" inside, such as parameter 1's server after \"|\", is written as a block value: "
            "a line \"| value\" after the command): the empty ones after parameter 1 are not read"});
}

// The reference shows each command with an example that is right.
TEST(ParameterCheck, EveryExampleOfTheReferenceIsRight) {
  // Walks the whole command reference, so each listed command is checked with its own example. An
  // example with a wrong value fails here.
  for (const CommandReference& ref : CommandReferences()) {
    Checked checked = Check(std::string(ref.example) + "\n");
    EXPECT_TRUE(checked.errors.empty()) << ref.example << ": " << checked.errors[0];
    EXPECT_TRUE(checked.warnings.empty()) << ref.example << ": " << checked.warnings[0];
  }
}

TEST(ParameterCheck, LeavesPluginCommandsAlone) {
  // The header is cut before its [script] line so that a [plugins] section can be inserted ahead
  // of the script.
  SetupSource source = ParseSetupSource(kProjectHeader.substr(0, kProjectHeader.find("[script]")) +
                                            "[plugins]\nText Tools\n[script]\nText Tools: anything | 1 | 2 | 3\n",
                                        "setup.qms");
  DiagnosticList problems;
  // A command named after a declared plugin is left alone: no warnings are returned and nothing is
  // added to problems, whatever its parameters.
  EXPECT_TRUE(CheckParameters(source, problems).empty());
  EXPECT_TRUE(problems.empty());
}

// Every example that ships builds without a word from the check.
TEST(ParameterCheck, EveryExampleIsRight) {
  // The shipped example projects, read from QM_SOURCE_DIR, must pass the check with no errors and
  // no warnings.
  for (const char* example : {"first-setup", "msi-setup", "translated-setup", "web-media"}) {
    fs::path path = fs::path(QM_SOURCE_DIR) / "examples" / example / "setup.qms";
    SetupSource source = ParseSetupSource(test::ReadFile(path), path.string());
    DiagnosticList problems;
    std::vector<Diagnostic> warnings = CheckParameters(source, problems);
    EXPECT_TRUE(problems.empty()) << example;
    EXPECT_TRUE(warnings.empty()) << example << ": " << (warnings.empty() ? "" : warnings[0].message);
  }
}

// The build stops before it writes anything.
TEST(ParameterCheck, AMistakeStopsTheBuildBeforeAnythingIsWritten) {
  test::TempFolder tmp;
  test::WriteFile(tmp / "setup.qms", kProjectHeader + "Get Folder Location: PROGRAMFILES | twenty\n");
  BuildOptions o = test::FakeEngineOptions(tmp.path(), tmp / "setup.qms");
  EXPECT_THROW(Build(o), SourceError);
  // tmp/out does not exist after the refused build, which shows the check runs before any output
  // is written.
  EXPECT_FALSE(fs::exists(tmp / "out"));
  // Off for the engine's own tests, which build what the setup must refuse.
  o.checkScript = false;
  // With checkScript off, the same wrong line builds without an exception.
  EXPECT_NO_THROW(Build(o));
}

}  // namespace
}  // namespace qm::builder
