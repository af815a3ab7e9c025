// What the builder warns about: things a setup allows but does wrong when it runs.
#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/compiled_script.h"
#include "builder/disabled_branches.h"
#include "builder/file_catalog.h"
#include "builder/script_check.h"
#include "builder/source_parser.h"
#include "builder/variable_use.h"
#include "script/script_loader.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// "line: message" of each warning.
std::vector<std::string> Shown(const std::vector<Diagnostic>& warnings) {
  std::vector<std::string> shown;
  for (const Diagnostic& d : warnings) shown.push_back(std::to_string(d.pos.line + 1) + ": " + d.message);
  return shown;
}

// Only "SET" and "A B" count as set. A name may hold a space, so "A B" is found whole, while " or
// " is rejected because it starts with a space.
TEST(UnsetReferences, ScansTextAsTheEngineExpandsIt) {
  auto isSet = [](std::string_view name) { return name == "SET" || name == "A B"; };
  const struct {
    std::string text;
    std::vector<std::string> unset;
  } cases[] = {
      {"$SET$ and $OTHER$", {"OTHER"}},
      {"$other$$SET$", {"other"}},           // the closing "$" of an unknown name opens the next
      {"costs 5$ or $NAME$", {"NAME"}},      // " or " is no name; its closing "$" opens $NAME$
      {"$1$ $$ $ a lone $", {}},             // names start with a letter or "_"
      {"$A B$$_X1$", {"_X1"}},
      {"$UNCLOSED", {}},
  };
  // Each case expects the unset names in the order they appear in the text. Streaming the text
  // names the failing case.
  for (const auto& c : cases) EXPECT_EQ(UnsetReferences(c.text, isSet), c.unset) << c.text;
}

// Warnings of a script whose dialogs bind the names in bindings.
std::vector<std::string> UnsetWarnings(const std::string& script, const std::vector<std::string>& bindings = {}) {
  SetupSource source = ParseSetupSource(kProjectHeader + script, "setup.qms");
  DiagnosticList problems;
  qm::TVariableManager symbols;
  // CheckScript must accept the script, and it fills symbols with what the script declares, which
  // the warning pass needs.
  EXPECT_TRUE(CheckScript(source, true, problems, symbols)) << script;
  // The compiled script is rendered to text and parsed back the way the engine loads it, so reads
  // are judged on the loaded form while positions come from the source.
  qm::CompiledScript loaded = qm::ParseScript(RenderScript(CompileScript(source)));
  // Names a dialog binds arrive only through bindings, since nothing in the script text sets them.
  return Shown(UnsetVariableWarnings(source, loaded, symbols, bindings));
}

TEST(UnsetVariableWarnings, ReadsOfVariablesNothingSets) {
  // This is the common middle of every expected message; each case puts the variable name before
  // it and may add the rest after it.
  const std::string never = "\" is read but never set: the text keeps ";
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> bindings;
    std::vector<std::string> warnings;  // "line: start of the message"
  } cases[] = {
      {"a name nothing sets, once, at its first read",
       "MessageBox: $GREETING$ | $GREETING$ | 0 | 1 |\nMessageBox: $GREETING$ | x | 0 | 1 |\n", {},
       {"6: variable \"GREETING" + never}},
      {"a likely typo gets a suggestion", "Set Variable: A | $TAGRETDIR$\n", {},
       {"6: variable \"TAGRETDIR" + never + "\"$TAGRETDIR$\" as it is written, unless the setup's command line "
        "sets TAGRETDIR; did you mean \"TARGETDIR\"?"}},
      {"set before or after the read, by any command that writes a variable",
       "MessageBox: $A$ $B$ $C$ $D$ $E$ | x | 0 | 1 |\nSet Variable: A | 1\nRead Registry: $B$ | 2 | k | v\n"
       "Get Environment: PATH | C\nMessageBox: t | x | 0 | 1 | D\nParse String: s | , | | E\n",
       {}, {}},
      {"a disabled command's variable counts as set", "~ Set Variable: A | 1\nMessageBox: $A$ | x | 0 | 1 |\n", {},
       {}},
      {"a persisted variable", "Set Variable: KEPT$KUVO$KUVO$TRUE | 1\nMessageBox: $KEPT$ | x | 0 | 1 |\n", {}, {}},
      {"the engine's own names", "MessageBox: $TARGETDIR$ $KUVO_thProgress$ $newline$ | x | 0 | 1 |\n", {}, {}},
      {"a variable a dialog binds", "MessageBox: $USERNAME2$ | x | 0 | 1 |\n", {"USERNAME2"}, {}},
      {"a loop variable", "For Each: ITEM | ; | a;b\n  MessageBox: $ITEM$ | x | 0 | 1 |\nNext\n", {}, {}},
      {"a lone dollar is no reference", "MessageBox: $ | $DOLLAR$ | 0 | 1 |\n", {}, {}},
      {"disabled commands read nothing", "~ MessageBox: $NOBODY$ | x | 0 | 1 |\n", {}, {}},
      {"a plug-in may set anything", "Zip: $ANY$\nMessageBox: $OTHER$ | x | 0 | 1 |\n[plugins]\nZip\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got = UnsetWarnings(c.script, c.bindings);
    // The sizes are asserted first so the loop below never indexes past c.warnings; on a mismatch
    // the first warning received is shown.
    ASSERT_EQ(got.size(), c.warnings.size()) << (got.empty() ? "" : got[0]);
    // Only the start of each message is compared, so most cases check the text up to "keeps "
    // while the typo case also checks the suggestion at its end.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].substr(0, c.warnings[i].size()), c.warnings[i]);
  }
}

TEST(DisabledBranchWarnings, BranchesThatHoldOnlyDisabledCommands) {
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> warnings;
  } cases[] = {
      {"the one command of an If", "If: SILENT | 4 | TRUE | FALSE\n  ~ MessageBox: a | b | 0 | 1 |\nEnd\n",
       {"7: \"MessageBox\" is disabled with \"~\" and is all that the \"If\" on line 6 holds: the block does "
        "nothing"}},
      {"comments do not count", "While: SILENT | 4 | TRUE | FALSE\n  Comment: why\n  ~ Set Variable: A | 1\n  ~ Break\nWend\n",
       {"8: \"Set Variable\" is disabled with \"~\" and is all that the \"While\" on line 6 holds: the block does "
        "nothing"}},
      {"one branch of several",
       "If: SILENT | 4 | TRUE | FALSE\n  Set Variable: A | 1\nElse\n  ~ Set Variable: A | 2\nEnd\n",
       {"9: \"Set Variable\" is disabled with \"~\" and is all that this branch of the \"If\" on line 6 holds: the "
        "branch does nothing"}},
      {"a nested block acts", "If: SILENT | 4 | TRUE | FALSE\n  Repeat\n    ~ Set Variable: A | 1\n  Until: SILENT | 4 | TRUE | FALSE\nEnd\n",
       {"8: \"Set Variable\" is disabled with \"~\" and is all that the \"Repeat\" on line 7 holds: the block does "
        "nothing"}},
      {"an enabled command beside it", "If: SILENT | 4 | TRUE | FALSE\n  ~ Set Variable: A | 1\n  Set Variable: B | 1\nEnd\n",
       {}},
      {"an empty block is not this warning", "If: SILENT | 4 | TRUE | FALSE\nEnd\n", {}},
      {"outside any block", "~ Set Variable: A | 1\n", {}},
  };
  // With a five-line header the first script line is 6. In "one branch of several" the If is on 6,
  // the Else on 8 and the lone disabled command on 9, hence "9:".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This check works on the parsed source alone, with no compile step.
    EXPECT_EQ(Shown(DisabledBranchWarnings(ParseSetupSource(kProjectHeader + c.script, "setup.qms"))), c.warnings);
  }
}

TEST(FileCatalog, ReadsGroupsAsTheNativeEngineWalksThem) {
  // Lines are read in pairs. A pair ending in "NEWHEADER" gives its first line as the header of
  // the file after it (files[1] and files[3]). Any other pair is a file and its companion. The
  // trailing "unpaired" line makes no file, so these 13 lines give 4 files.
  std::vector<CatalogFile> files =
      ReadCatalog({"loose.txt", "", "0A0B0C0D", "NEWHEADER", "OFFLINE\\a.exe", "", "b.dll", "bin\\", "1A2B3C4D",
                   "NEWHEADER", "c.txt", "x", "unpaired"});
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].header, "");
  EXPECT_EQ(files[1].header, "0A0B0C0D");
  EXPECT_EQ(files[1].path, "OFFLINE\\a.exe");
  EXPECT_EQ(files[2].companion, "bin\\");
  EXPECT_EQ(files[3].header, "1A2B3C4D");
}

TEST(FileCatalog, WarnsOfFilesTheSetupWillNotFind) {
  TempFolder tmp;
  WriteFile(tmp / "data" / "OFFLINE" / "App.exe", "x");
  WriteFile(tmp / "data" / "caf\xC3\xA9.txt", "x");  // a name in code page 1252 in the catalog
  ScriptSections s;
  s.commandHeaders = {"0A0B0C0D", "0", "1A2B3C4D", "1"};
  // This map marks the "WEB\\1\\" entries as belonging to block1, so manual.pdf is not looked for
  // in the data folder and draws no warning although it was never written.
  s.webMediaFileMap = {"block1", "docs/manual.pdf", "WEB\\1\\"};
  // "offline\\app.EXE" matches the file written as "OFFLINE/App.exe", so the lookup ignores case.
  // The last group's header appears in no command header, which makes orphan.txt the second
  // warning.
  s.nativeFiles = {"0A0B0C0D", "NEWHEADER", "offline\\app.EXE", "", "caf\xE9.txt", "",
                   "1A2B3C4D", "NEWHEADER", "WEB\\1\\manual.pdf", "", "missing.dll", "",
                   "FFFFFFFF", "NEWHEADER", "orphan.txt", ""};
  const std::vector<SourcePos> positions = {{"setup.qms", 10}, {"setup.qms", 20}};
  // The third argument is the position used for a group whose header no command owns, as with
  // orphan.txt.
  std::vector<Diagnostic> warnings = MissingCatalogFiles(s, positions, {"setup.qms", SourcePos::kNoLine}, tmp / "data");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].pos.line, 20);  // the command whose header owns the group
  EXPECT_NE(warnings[0].message.find("\"missing.dll\""), std::string::npos) << warnings[0].message;
  EXPECT_EQ(warnings[1].pos.line, SourcePos::kNoLine);
  EXPECT_NE(warnings[1].message.find("\"orphan.txt\""), std::string::npos);
  // Without a data folder every file is missing.
  EXPECT_EQ(MissingCatalogFiles(s, positions, {}, tmp / "none").size(), 4u);
}

// A project to build with warnings.
class WarningProject {
 public:
  // The script follows kProjectHeader, so its first line is numbered after the header's lines.
  explicit WarningProject(const std::string& script) { WriteFile(tmp_ / "setup.qms", kProjectHeader + script); }
  // The build output lands in this temp folder; the tests below look for its "out" folder.
  BuildOptions Options() const { return test::FakeEngineOptions(tmp_.path(), tmp_ / "setup.qms"); }
  fs::path operator/(const std::string& name) const { return tmp_ / name; }

 private:
  TempFolder tmp_;
};

TEST(Build, WarningsInLineOrderAndWerror) {
  WarningProject p("Display Dialog: nowhere | R | TRUE\n"
                   "If: SILENT | 4 | TRUE | FALSE\n  ~ Set Variable: A | 1\nEnd\n"
                   "MessageBox: $UNSET$ | x | 0 | 1 |\n");
  std::vector<Diagnostic> warnings = Build(p.Options());
  std::vector<int> lines;
  for (const Diagnostic& d : warnings) lines.push_back(d.pos.line + 1);
  EXPECT_EQ(lines, (std::vector<int>{6, 8, 10}));

  // The first build's output is removed so that the later check that "out" does not exist proves
  // the failing build left nothing behind.
  fs::remove_all(p / "out");
  BuildOptions o = p.Options();
  o.warningsAsErrors = true;
  try {
    Build(o);
    FAIL() << "no error";
  } catch (const SourceError& e) {
    // With warningsAsErrors set, the same three warnings are thrown as errors instead of returned;
    // the last one is checked for the marker.
    ASSERT_EQ(e.diagnostics().size(), 3u);
    EXPECT_NE(e.diagnostics()[2].message.find("[--werror]"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(p / "out"));
  EXPECT_EQ(std::distance(fs::directory_iterator(p / ""), fs::directory_iterator()), 3);  // no temporaries
}

// Variables that a design of the support folder binds are set by its dialog.
TEST(Build, DialogBindingsCountAsSet) {
  WarningProject p("Display Dialog: mine | R | TRUE\nMessageBox: $CHOICE$ | x | 0 | 1 |\n"
                   "[project]\nsupport folder = support\n");
  // The design's Hint on Edit1 names CHOICE, and that is the binding that makes the read on the
  // next script line count as set.
  WriteFile(p / "support" / "mine.dfm",
            "object mine: TForm\n  object Edit1: TEdit\n    Hint = 'CHOICE'\n  end\nend\n");
  WriteFile(p / "support" / "mine.dfm.zyrf", "");
  // An empty result shows that neither the dialog nor the read of CHOICE drew a warning.
  EXPECT_TRUE(Build(p.Options()).empty());
}

TEST(Quillbuild, WarningsOnTheCommandLine) {
  WarningProject p("MessageBox: $UNSET$ | x | 0 | 1 |\n");
  const BuildOptions o = p.Options();
  // QM_QUILLBUILD gives the path of the built command-line tool; -q is passed together with the
  // same paths the library build uses.
  const std::string command = std::string(QM_QUILLBUILD) + " -q " + o.source + " -o " + o.outputFolder +
                              " --stub " + o.stub + " --zyr " + o.zyr;
  std::string output;
  // Warnings alone leave the exit code at 0.
  EXPECT_EQ(test::RunCommand(command, output), 0);
  // Each warning prints as "file:line: warning: message", with the line counted from one.
  const std::string warning = o.source + ":6: warning: variable \"UNSET\" is read";
  EXPECT_EQ(output.substr(0, warning.size()), warning);
  // With --werror the same warning fails the run with exit code 1, and its line loses the
  // "warning:" tag.
  EXPECT_EQ(test::RunCommand(command + " --werror", output), 1);
  const std::string error = o.source + ":6: variable \"UNSET\" is read";
  EXPECT_EQ(output.substr(0, error.size()), error);
}

}  // namespace
}  // namespace qm::builder
