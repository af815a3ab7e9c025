/*
 * Turns lists of commands into the textual compiled-script layout, reads it back with ParseScript
 * and runs CompileScript with a TVariableManager that the pass empties and then fills as its
 * symbol table. Each case checks the result and the message: the zero-based index of the offending
 * command, kCompiledOk, or kUnbalancedBlocks when the block counts already disagree. The cases
 * cover block balance and nesting, Break and Continue, loop variables, wizard loops, labels,
 * variables that conditions read or commands set, per-command parameter checks and scripts whose
 * lists run short.
 */
#include "script/compile_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/script_loader.h"

namespace qm {
namespace {

// One command of a test script.
struct Cmd {
  std::string name;
  std::vector<std::string> params = {};
  // A disabled command is written as "C" in its flag line.
  bool disabled = false;
};

// Derives a distinct GUID from the index, so Guid(3) is "{00000000-0000-0000-0000-000000000003}";
// a command's parameters are found through its GUID.
std::string Guid(size_t index) {
  char text[48];
  std::snprintf(text, sizeof text, "{00000000-0000-0000-0000-%012zu}", index);
  return text;
}

// The full 27-section text of a compiled script holding the commands, as the
// authoring tool writes it; the other sections carry neutral values.
std::string BuildScript(const std::vector<Cmd>& commands) {
  // Sections end with a "$" line: the command names, their GUIDs, then each GUID followed by its
  // parameters, then one flag line per command.
  std::vector<std::string> lines;
  for (const Cmd& c : commands) lines.push_back(c.name);
  lines.push_back("$");
  for (size_t i = 0; i < commands.size(); ++i) lines.push_back(Guid(i));
  lines.push_back("$");
  for (size_t i = 0; i < commands.size(); ++i) {
    lines.push_back(Guid(i));
    // A lone "$" parameter is written as $DOLLAR$ so it cannot be taken for a section end.
    for (const std::string& p : commands[i].params) lines.push_back(p == "$" ? "$DOLLAR$" : p);
  }
  lines.push_back("$");
  for (const Cmd& c : commands) lines.push_back(c.disabled ? "C" : "");
  lines.push_back("$");
  for (const char* line : {"{PRODUCT}", "Test", "$", "Publisher", "", "", "", "", "1.0", "$"}) lines.push_back(line);
  for (size_t i = 0; i < commands.size(); ++i) lines.push_back("");  // 15 source folders
  lines.push_back("$");
  for (const char* line : {"2", "$", "{REVISION}", "$", "FALSE", "English", "$", "$", "1252"}) lines.push_back(line);
  for (size_t i = 0; i < commands.size(); ++i) lines.push_back("C:\\proj\\Test.zyr*" + std::to_string(i));
  lines.push_back("$");
  for (const char* line : {"0", "$"}) lines.push_back(line);
  std::string text;
  // Every line, the last included, ends in CRLF.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

CompileResult Compile(const std::vector<Cmd>& commands, TVariableManager& store) {
  return CompileScript(ParseScript(BuildScript(commands)), store);
}

Cmd Off(Cmd c) {
  c.disabled = true;
  return c;
}

// Conditions test a predefined variable unless told otherwise.
Cmd Cond(std::string name, std::string variable = "WIZARD", std::string kind = "0", std::string value = "1") {
  // The fourth parameter stays empty; kind "5" is the one kind exempt from the defined-variable
  // check.
  return {std::move(name), {std::move(variable), std::move(kind), std::move(value), ""}};
}
Cmd If(std::string variable = "WIZARD", std::string kind = "0", std::string value = "1") {
  return Cond("If", std::move(variable), std::move(kind), std::move(value));
}
Cmd While() { return Cond("While"); }
Cmd Until() { return Cond("Until"); }
// The list "a;b" is split at ";"; the first parameter names the loop variable, which the pass
// defines only inside the loop.
Cmd ForEach(std::string variable) { return {"For Each", {std::move(variable), ";", "a;b"}}; }
Cmd SetVar(std::string name) { return {"Set Variable", {std::move(name), "value"}}; }
Cmd Dialog() { return {"Display Dialog", {"Welcome", ""}}; }
Cmd Label(std::string name) { return {"Label", {std::move(name)}}; }
Cmd GoTo(std::string name) { return {"GoTo Label", {std::move(name)}}; }
const Cmd kEnd{"End"}, kWend{"Wend"}, kRepeat{"Repeat"}, kNext{"Next"}, kElse{"Else"};
const Cmd kBreak{"Break"}, kContinue{"Continue"}, kWizard{"Wizard Loop"}, kComment{"Comment", {"text"}};

struct Case {
  const char* what;
  std::vector<Cmd> script;
  // The expected zero-based index of the failing command, or kCompiledOk or kUnbalancedBlocks.
  int64_t result;
  std::string message;
};

const std::string kOk = "Script compiled successfully";

void ExpectCompile(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A fresh store per case, so no case sees variables defined by another.
    TVariableManager store;
    CompileResult r = Compile(c.script, store);
    EXPECT_EQ(r.result, c.result) << c.what << ": " << r.message;
    EXPECT_EQ(r.message, c.message) << c.what;
  }
}

TEST(CompilePassTest, WellFormedScripts) {
  // GoTo("done") reaching Label("Done") shows that labels match regardless of case, and loops over
  // "I" and then "$i$" show that a reference and a lower-case name name the same variable;
  // disabled commands pass even with empty targets, undefined variables and missing labels.
  ExpectCompile({
      {"empty script", {}, kCompiledOk, kOk},
      {"every kind of block",
       {SetVar("COUNT"), If("COUNT"), SetVar("A"), Cond("Else If", "$COUNT$", "2", "$TITLE$"), kElse, kEnd,
        While(), If(), kBreak, kEnd, kContinue, kWend,
        kRepeat, ForEach("I"), {"Evaluate Expression", {R"($I$ = "a")", "$MATCH$"}}, Cond("If", "MATCH"),
        kBreak, kEnd, kNext, Until(),
        kWizard, Dialog(), kComment, {"Ignore"}, kEnd,
        Label("Done"), GoTo("done")},
       kCompiledOk, kOk},
      {"a label inside a block is accepted", {If(), Label("Inside"), kEnd, GoTo("INSIDE")}, kCompiledOk, kOk},
      {"a disabled surplus End does not count", {If(), kEnd, Off(kEnd)}, kCompiledOk, kOk},
      {"disabled commands get no parameter check",
       {Off({"Install Files", {"", "", ""}}), Off(Cond("If", "UNDEFINED")), Off(GoTo("NOWHERE"))},
       kCompiledOk, kOk},
      {"the same loop variable in loops one after the other",
       {ForEach("I"), kNext, ForEach("$i$"), kNext}, kCompiledOk, kOk},
  });
}

TEST(CompilePassTest, BlocksMustBalance) {
  // These fail with kUnbalancedBlocks rather than an index because opener and closer counts are
  // compared before any nesting is traced, with End matching both If and Wizard Loop. A missing
  // End is reported before a missing Wend, Until before Next, and a surplus Wend wins over an End
  // placed before its If.
  ExpectCompile({
      {"If without End", {If()}, kUnbalancedBlocks, "Insufficient END statements"},
      {"two Ends for one If", {If(), kEnd, kEnd}, kUnbalancedBlocks, "Too many END statements"},
      {"a disabled End does not close its If", {If(), Off(kEnd)}, kUnbalancedBlocks, "Insufficient END statements"},
      {"Wizard Loop without End", {kWizard, Dialog()}, kUnbalancedBlocks, "Insufficient END statements"},
      {"a surplus End after a wizard loop", {kWizard, Dialog(), kEnd, kEnd}, kUnbalancedBlocks,
       "Too many END statements"},
      {"While without Wend", {While()}, kUnbalancedBlocks, "Insufficient WEND statements"},
      {"two Wends", {While(), kWend, kWend}, kUnbalancedBlocks, "Too many WEND statements"},
      {"Repeat without Until", {kRepeat}, kUnbalancedBlocks, "Insufficient UNTIL statements"},
      {"two Untils", {kRepeat, Until(), Until()}, kUnbalancedBlocks, "Too many UNTIL statements"},
      {"For Each without Next", {ForEach("I")}, kUnbalancedBlocks, "Insufficient NEXT statements"},
      {"two Nexts", {ForEach("I"), kNext, kNext}, kUnbalancedBlocks, "Too many NEXT statements"},
      {"End is judged before Wend", {While(), If()}, kUnbalancedBlocks, "Insufficient END statements"},
      {"Until is judged before Next", {ForEach("I"), kRepeat}, kUnbalancedBlocks, "Insufficient UNTIL statements"},
      {"balance is judged before nesting", {kEnd, If(), kWend}, kUnbalancedBlocks, "Too many WEND statements"},
  });
}

TEST(CompilePassTest, BlocksMustNest) {
  // The index is that of the closer ending the wrong block: in If, While, End, Wend it is the End
  // at 2, whose message names the scope it met. A closer before its opener fails at 0. The last
  // case balances only because the disabled While and End drop out together.
  ExpectCompile({
      {"End before its If", {kEnd, If()}, 0, "IF conditional closed outside of IF conditional scope"},
      {"If closed inside a While", {If(), While(), kEnd, kWend}, 2, "IF conditional closed outside of LOOP scope"},
      {"If closed inside a For Each", {If(), ForEach("I"), kEnd, kNext}, 2,
       "IF conditional closed outside of LOOP scope"},
      {"Wend before its While", {kWend, While()}, 0, "WHILE loop closed outside of WHILE loop scope"},
      {"While, If, Wend, End", {While(), If(), kWend, kEnd}, 2,
       "WHILE loop closed outside of CONDITIONAL or REPEAT or FOR EACH loop scope"},
      {"While closed inside a Repeat", {While(), kRepeat, kWend, Until()}, 2,
       "WHILE loop closed outside of CONDITIONAL or REPEAT or FOR EACH loop scope"},
      {"Until before its Repeat", {Until(), kRepeat}, 0, "REPEAT loop closed outside of REPEAT loop scope"},
      {"Repeat closed inside a While", {kRepeat, While(), Until(), kWend}, 2,
       "REPEAT loop closed outside of CONDITIONAL or WHILE or FOR EACH loop scope"},
      {"Repeat closed inside an If", {kRepeat, If(), Until(), kEnd}, 2,
       "REPEAT loop closed outside of CONDITIONAL or WHILE or FOR EACH loop scope"},
      {"Next before its For Each", {kNext, ForEach("I")}, 0, "FOR EACH loop closed outside of FOR EACH loop scope"},
      {"For Each closed inside a Repeat", {ForEach("I"), kRepeat, kNext, Until()}, 2,
       "FOR EACH loop closed outside of CONDITIONAL or REPEAT or WHILE loop scope"},
      {"For Each closed inside a While", {ForEach("I"), While(), kNext, kWend}, 2,
       "FOR EACH loop closed outside of CONDITIONAL or REPEAT or WHILE loop scope"},
      {"disabled commands do not take part", {If(), Off(While()), kEnd, Off(kEnd)}, kCompiledOk, kOk},
  });
}

TEST(CompilePassTest, BreakAndContinueNeedALoop) {
  // The index is that of the Break or Continue itself. An If gives no loop scope, nor does a
  // wizard loop, and a loop opened later or already closed does not help.
  ExpectCompile({
      {"Break before any loop", {kBreak, While(), kWend}, 0, "Break not allowed outside of LOOP scope"},
      {"Continue before any loop", {kContinue}, 0, "Continue not allowed outside of LOOP scope"},
      {"Break inside an If only", {If(), kBreak, kEnd}, 1, "Break not allowed outside of LOOP scope"},
      {"Break after the loop closed", {kRepeat, Until(), kBreak}, 2, "Break not allowed outside of LOOP scope"},
      {"Continue in a wizard loop", {kWizard, kContinue, kEnd}, 1, "Continue not allowed outside of LOOP scope"},
      {"inside an If inside a loop", {While(), If(), kBreak, kEnd, kWend}, kCompiledOk, kOk},
      {"in each kind of loop", {While(), kBreak, kWend, kRepeat, kContinue, Until(), ForEach("I"), kBreak, kNext},
       kCompiledOk, kOk},
      {"a disabled Break", {Off(kBreak)}, kCompiledOk, kOk},
  });
}

TEST(CompilePassTest, ForEachVariables) {
  // The loop variable must be new: one set earlier or predefined (TARGETDIR) is rejected at the
  // For Each, one reused by a nested loop at the inner For Each (index 1, or 2 with an If
  // between). It is defined only up to its Next, so in the last case If("J") at 5 fails while
  // If("I") at 3 passes.
  ExpectCompile({
      {"nested loops over one variable", {ForEach("I"), ForEach("I"), kNext, kNext}, 1,
       "FOR EACH variable re-used inside nested FOR EACH loop"},
      {"the same variable written another way", {ForEach("I"), If(), ForEach("$i$"), kNext, kEnd, kNext}, 2,
       "FOR EACH variable re-used inside nested FOR EACH loop"},
      {"no loop variable", {ForEach(""), kNext}, 0, "Variable required"},
      {"a variable set before the loop", {SetVar("I"), ForEach("I"), kNext}, 1,
       "FOR EACH variable previously defined outside FOR EACH loop"},
      {"a variable the engine defines", {ForEach("$TARGETDIR$"), kNext}, 0,
       "FOR EACH variable previously defined outside FOR EACH loop"},
      {"the loop variable is readable in the body", {ForEach("I"), If("I"), kEnd, kNext}, kCompiledOk, kOk},
      {"and gone after the loop", {ForEach("I"), kNext, If("I"), kEnd}, 2, "Variable not defined: I"},
      {"an inner loop's variable is gone after its Next",
       {ForEach("I"), ForEach("J"), kNext, If("I"), kEnd, If("J"), kEnd, kNext}, 5, "Variable not defined: J"},
  });
}

TEST(CompilePassTest, WizardLoopInsideBlocks) {
  // The End that closes a wizard loop closes nothing else, so the If around the
  // loop is closed by its own End and the loop around the If still matches.
  ExpectCompile({
      {"If around a wizard loop", {If(), kWizard, Dialog(), kEnd, kEnd}, kCompiledOk, kOk},
      {"While, If, wizard loop", {While(), If(), kWizard, Dialog(), kEnd, kEnd, kWend}, kCompiledOk, kOk},
      {"Repeat, If, wizard loop", {kRepeat, If(), kWizard, Dialog(), kEnd, kEnd, Until()}, kCompiledOk, kOk},
      {"For Each, If, wizard loop", {ForEach("I"), If(), kWizard, Dialog(), kEnd, kEnd, kNext}, kCompiledOk, kOk},
      {"two wizard loops in one If", {If(), kWizard, Dialog(), kEnd, kWizard, Dialog(), kEnd, kEnd}, kCompiledOk, kOk},
  });
}

TEST(CompilePassTest, WizardLoopHoldsOnlyDialogs) {
  const std::string message = "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP";
  // Comments and Ignore may stand beside dialogs; anything else fails at its own index. An If
  // inside is caught first by the nesting check, at the final End (index 4), so the nesting
  // message is reported.
  ExpectCompile({
      {"dialogs, comments and Ignore", {kWizard, Dialog(), kComment, {"Ignore"}, Dialog(), kEnd}, kCompiledOk, kOk},
      {"a Set Variable", {kWizard, Dialog(), SetVar("X"), kEnd}, 2, message},
      {"a nested wizard loop", {kWizard, kWizard, Dialog(), kEnd, kEnd}, 1, message},
      {"an If", {kWizard, Dialog(), If(), kEnd, kEnd}, 4, "IF conditional closed outside of IF conditional scope"},
      {"a disabled command is skipped", {kWizard, Off(SetVar("X")), Dialog(), kEnd}, kCompiledOk, kOk},
      {"after the loop anything goes", {kWizard, Dialog(), kEnd, SetVar("X")}, kCompiledOk, kOk},
      // Parameter checks run over the whole script before the wizard loops are looked at.
      {"a parameter error later wins", {kWizard, SetVar("X"), kEnd, {"Install Files", {"", "", ""}}}, 3,
       "A target folder must be specified for files that are being installed.\r"
       "The value $TARGETDIR$ represents the destination folder chosen by the user."},
  });
}

TEST(CompilePassTest, Labels) {
  // Label names are compared upper-cased, as the messages show. A disabled label still counts,
  // both for a second definition and as a jump target, and a jump may go forwards. A block
  // imbalance is reported before a duplicate label.
  ExpectCompile({
      {"a label defined twice", {Label("Start"), SetVar("X"), Label("START")}, 2, "LABEL re-defined: START"},
      {"a disabled label counts", {Label("A"), Off(Label("a"))}, 1, "LABEL re-defined: A"},
      {"a jump to a missing label", {Label("A"), GoTo("b")}, 1, "LABEL undefined: B"},
      {"a jump forwards, ignoring case", {GoTo("end here"), Label("End Here")}, kCompiledOk, kOk},
      {"a jump to a disabled label", {Off(Label("A")), GoTo("A")}, kCompiledOk, kOk},
      {"labels are checked after blocks", {Label("A"), Label("A"), If()}, kUnbalancedBlocks,
       "Insufficient END statements"},
  });
}

TEST(CompilePassTest, ConditionsNeedDefinedVariables) {
  // The variable must be named even for kind 5, which alone skips the defined check. A $...$
  // reference is reduced to its name, and a value that is exactly one reference must be defined
  // too, reported with its dollars kept; a value holding more text is not checked. Definitions
  // follow script order, so testing before setting fails at 0.
  ExpectCompile({
      {"no variable", {Cond("If", ""), kEnd}, 0, "Variable required"},
      {"no variable for an exists test", {Cond("If", "", "5"), kEnd}, 0, "Variable required"},
      {"an undefined variable", {If("NOPE"), kEnd}, 0, "Variable not defined: NOPE"},
      {"written as a reference", {If("$NOPE$"), kEnd}, 0, "Variable not defined: NOPE"},
      {"a predefined variable", {If("$TargetDir$"), kEnd}, kCompiledOk, kOk},
      {"kind 5 may test anything", {If("NOPE", "5"), kEnd}, kCompiledOk, kOk},
      {"a value that is one undefined reference", {If("WIZARD", "0", "$NOPE$"), kEnd}, 0,
       "Variable not defined: $NOPE$"},
      {"a value holding more than a reference", {If("WIZARD", "0", "$NOPE$x"), kEnd}, kCompiledOk, kOk},
      {"a value that is a defined reference", {If("WIZARD", "0", "$title$"), kEnd}, kCompiledOk, kOk},
      {"set before it is tested", {SetVar("X"), If("X"), kEnd}, kCompiledOk, kOk},
      {"tested before it is set", {If("X"), SetVar("X"), kEnd}, 0, "Variable not defined: X"},
      {"Else If", {If(), Cond("Else If", "NOPE"), kEnd}, 1, "Variable not defined: NOPE"},
      {"While", {Cond("While", "NOPE"), kWend}, 0, "Variable not defined: NOPE"},
      {"Until", {kRepeat, Cond("Until", "NOPE")}, 1, "Variable not defined: NOPE"},
  });
}

TEST(CompilePassTest, PersistedVariablesAreDefinedFromTheStart) {
  // A Set Variable whose name carries the $KUVO$KUVO$TRUE suffix defines its variable before the
  // first command, even when it comes later or is disabled; FALSE or a lower-case flag does not,
  // and the suffix with no name in front is rejected.
  ExpectCompile({
      {"persisted", {If("P"), kEnd, {"Set Variable", {"P$KUVO$KUVO$TRUE", "x"}}}, kCompiledOk, kOk},
      {"persisted, as a reference", {If("P"), kEnd, {"Set Variable", {"$p$$KUVO$KUVO$TRUE", "x"}}}, kCompiledOk,
       kOk},
      {"persisted by a disabled command", {If("P"), kEnd, Off({"Set Variable", {"P$KUVO$KUVO$TRUE", "x"}})},
       kCompiledOk, kOk},
      {"not persisted", {If("P"), kEnd, {"Set Variable", {"P$KUVO$KUVO$FALSE", "x"}}}, 0, "Variable not defined: P"},
      {"the flag is exactly TRUE", {If("P"), kEnd, {"Set Variable", {"P$KUVO$KUVO$true", "x"}}}, 0,
       "Variable not defined: P"},
      {"a marker without a name", {{"Set Variable", {"$KUVO$KUVO$TRUE", "x"}}}, 0, "Variable required"},
  });
}

// A command that writes a result variable: where the variable is named, whether
// the command needs it, and parameters that are valid otherwise.
struct ResultCase {
  const char* command;
  // One-based position of the target slot; the test writes the name into params[param - 1].
  size_t param;
  bool required;
  std::vector<std::string> params;  // the target slot is filled in by the test
};

// Read from Text File and Parse String appear twice, once per target slot; the Parse String rows
// are optional because the other target is filled.
std::vector<ResultCase> ResultCommands() {
  return {
      {"Get Folder Location", 1, true, {"", "5", "FALSE"}},
      {"Get INI File Settings", 1, true, {"", "a.ini", "S", "K"}},
      {"Get XML File Settings", 1, true, {"", "a.xml", "/a", ""}},
      {"Check File Version", 1, true, {"", "a.dll", "FALSE", "", "1.0"}},
      {"Get System Settings", 1, true, {"", "3"}},
      {"Get OS or SP Level", 1, true, {"", "TRUE"}},
      {"Check Registry", 1, true, {"", "1", "Software", "V"}},
      {"Does File/Folder Exist", 1, true, {"", "C:\\a", "TRUE"}},
      {"Set Variable", 1, true, {"", "value"}},
      {"Localization Variable", 1, true, {"", "text"}},
      {"Get Temporary File", 1, true, {""}},
      {"Get IIS Property", 6, true, {"TRUE", "", "1", "/", "Path", ""}},
      {"Is MSI Setup Installed", 2, true, {"{CODE}", ""}},
      {"Read from Text File", 2, true, {"a.txt", "", ""}},
      {"Evaluate Expression", 2, true, {R"("a" = "a")", ""}},
      {"Evaluate XPath Query", 3, true, {"a.xml", "/a", "", "0"}},
      {"Mathematics", 4, true, {"1", "2", "0", ""}},
      {"Find All Files", 4, true, {"C:\\*.txt", "FALSE", "FALSE", ""}},
      {"Display Dialog", 2, false, {"Welcome", ""}},
      {"Extract 7Zip Archive", 3, false, {"a.7z", "C:\\out\\", "", "", "FALSE", "FALSE"}},
      {"Read from Text File", 3, false, {"a.txt", "LINE", ""}},
      {"Run Light Mode Setup", 2, false, {"light.exe", "", "", "TRUE"}},
      {"Run Program", 5, false, {"prog.exe", "FALSE", "", "TRUE", ""}},
      {"Run Program As", 8, false, {"prog.exe", "", "", "1", "user", "pw", "dom", "", "TRUE", ""}},
      {"Parse String", 3, false, {"a;b", ";", "", "SECOND", "0", "FALSE", "FALSE"}},
      {"Parse String", 4, false, {"a;b", ";", "FIRST", "", "0", "FALSE", "FALSE"}},
  };
}

TEST(CompilePassTest, ResultVariables) {
  for (const ResultCase& c : ResultCommands()) {
    Cmd command{c.command, c.params};
    // param is unsigned, so a zero would wrap around and fail here rather than index out of range.
    ASSERT_LT(c.param - 1, command.params.size()) << c.command;
    std::string where = std::string(c.command) + " parameter " + std::to_string(c.param);
    // One store serves all compiles of a command; since the pass clears it each time, it holds
    // only the last compile's names.
    TVariableManager store;

    // Without the variable: rejected when the command needs one, else accepted,
    // and either way a later test of the variable is rejected.
    CompileResult r = Compile({command}, store);
    // With a single command, a missing required target puts the failure at index 0.
    EXPECT_EQ(r.result, c.required ? 0 : kCompiledOk) << where << ": " << r.message;
    if (c.required) {
      EXPECT_EQ(r.message, "Variable required") << where;
    }
    // Fails either at the command or at the If, since RESULT is never defined.
    r = Compile({command, If("RESULT"), kEnd}, store);
    EXPECT_NE(r.result, kCompiledOk) << where;

    // With it (in either spelling): defined upper-cased for the commands after it.
    for (const char* target : {"Result", "$result$"}) {
      // Both "Result" and "$result$" must define RESULT, upper-cased, in the store the pass leaves
      // behind.
      command.params[c.param - 1] = target;
      r = Compile({command, If("RESULT"), kEnd}, store);
      EXPECT_EQ(r.result, kCompiledOk) << where << " = " << target << ": " << r.message;
      EXPECT_TRUE(store.Exists("RESULT")) << where;
    }
  }
}

TEST(CompilePassTest, ResultVariableSpecialCases) {
  // Mathematics passes without a target for operations 13 and 14 but not for 15. Parse String
  // needs at least one target and defines both when given. Run Program's parameter 4 and Get IIS
  // Property's parameter 1 are not targets, so names put there stay undefined. The broken
  // expression's own syntax error at 0 is reported, not the undefined R.
  ExpectCompile({
      {"Mathematics seeding needs no target", {{"Mathematics", {"1", "2", "13", ""}}, {"Mathematics", {"1", "2", "14", ""}}},
       kCompiledOk, kOk},
      {"other operations do", {{"Mathematics", {"1", "2", "15", ""}}}, 0, "Variable required"},
      {"Parse String needs one of its targets", {{"Parse String", {"a;b", ";", "", "", "0"}}}, 0, "Variable required"},
      {"Parse String defines both",
       {{"Parse String", {"a;b", ";", "ONE", "TWO", "0"}}, If("ONE"), kEnd, If("TWO"), kEnd}, kCompiledOk, kOk},
      // The wait flag of Run Program is not a variable: the exit code goes to parameter 5.
      {"Run Program's wait flag defines nothing",
       {{"Run Program", {"prog.exe", "FALSE", "", "WAITFLAG", ""}}, If("WAITFLAG"), kEnd}, 1,
       "Variable not defined: WAITFLAG"},
      {"Get IIS Property's site-level flag defines nothing",
       {{"Get IIS Property", {"SITEFLAG", "", "1", "/", "Path", "VALUE"}}, If("SITEFLAG"), kEnd}, 1,
       "Variable not defined: SITEFLAG"},
      {"a result is defined only once its command passed",
       {{"Evaluate Expression", {"broken", "R"}}, If("R"), kEnd}, 0,
       "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax."},
  });
}

TEST(CompilePassTest, VariablesChangedInPlaceMustExist) {
  // These commands change an existing variable in place, so parameter 1 must already be defined: a
  // lower-case name matches, a $...$ form is taken literally, and an empty name is reported as
  // undefined rather than as missing.
  for (const char* command : {"Convert Path", "Convert Case", "Extract Path"}) {
    ExpectCompile({
        {command, {{command, {"PATH", "TRUE"}}}, 0, "Variable not defined: PATH"},
        {command, {SetVar("PATH"), {command, {"path", "TRUE"}}}, kCompiledOk, kOk},
        // The name is used as written, so a reference names a variable called "$PATH$".
        {command, {SetVar("PATH"), {command, {"$PATH$", "TRUE"}}}, 1, "Variable not defined: $PATH$"},
        {command, {{command, {"", "TRUE"}}}, 0, "Variable not defined: "},
    });
  }
}

TEST(CompilePassTest, CommandParameters) {
  const std::string installTarget =
      "A target folder must be specified for files that are being installed.\r"
      "The value $TARGETDIR$ represents the destination folder chosen by the user.";
  const std::string syntax =
      "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax.";
  // Delete Files needs parameter 3 or 4 to select a mode: "FALSE" and "" select none, while a
  // lower-case "true" or a "-1" in parameter 4 each suffice. Install Files needs parameter 3,
  // Evaluate Expression an expression that parses ("==" and the empty text both fail), and Display
  // Dialog a name, its parameter 2 defining a variable.
  ExpectCompile({
      {"Delete Files with no mode", {{"Delete Files", {"C:\\", "*.*", "FALSE", ""}}}, 0,
       "At least one delete mode must be selected"},
      {"Delete Files, first mode", {{"Delete Files", {"C:\\", "*.*", "true", ""}}}, kCompiledOk, kOk},
      {"Delete Files, second mode", {{"Delete Files", {"C:\\", "*.*", "", "-1"}}}, kCompiledOk, kOk},
      {"Install Files without a target", {{"Install Files", {"", "", ""}}}, 0, installTarget},
      {"Install Files", {{"Install Files", {"", "", "$TARGETDIR$"}}}, kCompiledOk, kOk},
      {"an expression that does not parse", {{"Evaluate Expression", {"$A$ == $B$", "R"}}}, 0, syntax},
      {"an empty expression", {{"Evaluate Expression", {"", "R"}}}, 0, syntax},
      {"an expression over references", {{"Evaluate Expression", {R"($A$ = "x" or $B$ > "2")", "R"}}}, kCompiledOk,
       kOk},
      {"Display Dialog without a name", {{"Display Dialog", {"", ""}}}, 0, "Dialog name not specified"},
      {"Display Dialog defines its variable", {{"Display Dialog", {"Welcome", "$CHOICE$"}}, If("CHOICE"), kEnd},
       kCompiledOk, kOk},
  });
}

TEST(CompilePassTest, WebMediaBlockNames) {
  const std::string badName = "Web Media Block name must be a legal file name";
  const std::string noUrl = "Web Media Block must have at least one download URL";
  // Both parameters empty means no block; otherwise a name needs a URL, but the name is judged
  // first, so "a/b" without a URL reports the name.
  ExpectCompile({
      {"no block at all", {{"Web Media Block", {"", ""}}}, kCompiledOk, kOk},
      {"a block with a URL", {{"Web Media Block", {"Block 1.part", "http://example.test/b1.7zip"}}}, kCompiledOk, kOk},
      {"a block without a URL", {{"Web Media Block", {"Block1", ""}}}, 0, noUrl},
      {"the name is checked first", {{"Web Media Block", {"a/b", ""}}}, 0, badName},
  });
  // Each of these fails with the name message even though a URL is given: separators, "..", a
  // drive colon, wildcards, quotes, angle brackets, a pipe, a tab and the bytes 0x01 and 0x7F.
  for (const std::string& bad : std::vector<std::string>{"..\\up", "a/b", "c:x", "a*", "a?", "\"a\"", "<a", "a>", "a|b", "tab\there",
                          std::string("nul\x01"), std::string("del\x7F")}) {
    TVariableManager store;
    CompileResult r = Compile({{"Web Media Block", {bad, "http://example.test/"}}}, store);
    EXPECT_EQ(r.result, 0) << bad;
    EXPECT_EQ(r.message, badName) << bad;
  }
}

TEST(CompilePassTest, StoreIsTheSymbolTable) {
  TVariableManager store;
  // The pass clears the store before compiling, so a name left from before reads as undefined.
  store.Put("LEFTOVER", "from an earlier run");
  CompileResult r = Compile({If("LEFTOVER"), kEnd}, store);
  EXPECT_EQ(r.result, 0) << "the store is cleared first";
  EXPECT_EQ(r.message, "Variable not defined: LEFTOVER");

  // After a successful compile the store holds the predefined names and the script's own,
  // upper-cased, and nothing from before.
  r = Compile({SetVar("$Mine$")}, store);
  ASSERT_EQ(r.result, kCompiledOk) << r.message;
  EXPECT_FALSE(store.Exists("LEFTOVER"));
  for (const char* name : {"TARGETDIR", "KUVO_TIMEOUT", "KUVO_COMPRESSCACHE", "SAVEDATA", "ABORTEDONERROR", "MINE"})
    EXPECT_TRUE(store.Exists(name)) << name;
  EXPECT_FALSE(store.Exists("KUVO_DISABLE_ROLLBACK")) << "the run-time option name is not predefined";
}

// A script whose lists do not line up, or whose last parameter block ends early,
// is judged on empty parameters instead of failing inside the pass.
TEST(CompilePassTest, MissingParametersReadEmpty) {
  CompiledScript script;
  script.commandNames = {"Set Variable", "Install Files"};
  // The second command has no GUID, so its parameters read empty and Install Files fails its
  // target check at index 1.
  script.commandGuids = {Guid(0)};  // the second command has no GUID
  script.parameters.Assign({Guid(0), "X"});
  TVariableManager store;
  CompileResult r = CompileScript(script, store);
  EXPECT_EQ(r.result, 1) << r.message;
  EXPECT_EQ(r.message.substr(0, 23), "A target folder must be");

  script.commandNames = {"Install Files"};
  // Parameter 3 lies past the end of the block and reads empty, so the missing-target failure is
  // at 0.
  script.parameters.Assign({Guid(0), "a", "b"});  // parameter 3 is past the end
  r = CompileScript(script, store);
  EXPECT_EQ(r.result, 0) << r.message;

  // Had the empty GUID matched the first empty line, the parameters would read "", "" and
  // "C:\target", and parameter 3 would pass; the failure at 0 shows that it did not match.
  script.commandGuids = {""};  // an empty GUID must not match an empty parameter line
  script.parameters.Assign({"", "", "", "C:\\target"});
  r = CompileScript(script, store);
  EXPECT_EQ(r.result, 0) << r.message;
}

}  // namespace
}  // namespace qm
