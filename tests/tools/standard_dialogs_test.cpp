/*
 * Tests how the builder handles the dialog pages a setup script shows. It checks which names
 * Display Dialog commands yield, how each name is matched against the support folder or taken from
 * a folder of standard pages, which warnings or errors follow, and the parsed on/off setting for
 * standard pages. Table-driven cases go through Parse and are compared as "name@line" or "line:
 * message" strings. StandardFolder and DialogProject build temporary folders for these calls. The
 * Build and command-line tests then check the packed archive byte for byte and the exact text an
 * author sees.
 */
#include "builder/standard_dialogs.h"

#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/source_parser.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::ReadArchive;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// The fixed project section is prefixed so each case parses as a complete source; reported
// positions therefore count the header's lines before the case's own text.
SetupSource Parse(const std::string& text) { return ParseSetupSource(kProjectHeader + text, "setup.qms"); }

std::vector<std::string> Names(const std::vector<DialogUse>& uses) {
  std::vector<std::string> names;
  for (const DialogUse& u : uses) names.push_back(u.name + "@" + std::to_string(u.pos.line + 1));
  return names;
}

// Covers several rules: only enabled commands count, and a repeated name keeps its first spelling
// and line. Compiler variables resolve through a chain defined after their use (#PAGE# to
// #PREFIX#come to welcome). An empty name is left out, and a backslash path stays as written.
TEST(DialogsUsed, EnabledDisplayDialogsEachNameOnce) {
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> expected;  // name@line
  } cases[] = {
      {"in script order", "Display Dialog: welcome | R | TRUE\nDisplay Dialog: license | R | TRUE\n",
       {"welcome@6", "license@7"}},
      {"disabled commands load nothing", "~ Display Dialog: welcome | R | TRUE\n", {}},
      {"a name shown twice, in any letter case, counts once",
       "Display Dialog: welcome\nDisplay Dialog: WELCOME\n", {"welcome@6"}},
      {"compiler variables are expanded",
       "Display Dialog: #PAGE#\n[variables]\nPAGE = #PREFIX#come\nPREFIX = wel\n", {"welcome@6"}},
      {"an empty name is the engine's check to report", "Display Dialog:\n", {}},
      {"a folder inside the support folder", "Display Dialog: pages\\welcome\n", {"pages\\welcome@6"}},
      {"other commands are not dialogs", "Hide Dialog\nSet Variable: A | welcome\n", {}},
  };
  for (const auto& c : cases) {
    // All cases share one expectation, so the trace names the case that failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(DialogsUsed(Parse(c.script))), c.expected);
  }
}

// A folder of standard pages: two designs with their rules files.
class StandardFolder {
 public:
  // Only welcome and license exist here, each design paired with its rules file. Their contents
  // ("design welcome", "rules welcome") differ from any other standard folder, so a test can tell
  // which folder a packed page came from.
  StandardFolder() {
    for (const char* page : {"welcome", "license"}) {
      WriteFile(tmp_ / "standard" / (std::string(page) + ".dfm"), std::string("design ") + page);
      WriteFile(tmp_ / "standard" / (std::string(page) + ".dfm.zyrf"), std::string("rules ") + page);
    }
  }
  fs::path path() const { return tmp_ / "standard"; }
  // Gives the full path of a file inside the standard folder, compared against the source each
  // added resource reports.
  fs::path operator/(const std::string& name) const { return tmp_ / "standard" / name; }

 private:
  // Its destructor removes the whole tree when the fixture goes out of scope.
  TempFolder tmp_;
};

// support lists the support folder's entries as relative names with "/" separators. useStandard
// switches the standard folder on or off. A support design found under any letter case
// ("Welcome.DFM") means nothing is added. A support design without its rules file only warns and
// is not replaced from the standard folder.
TEST(ResolveDialogs, AddsMissingStandardPagesAndWarnsOfDialogsWithoutDesign) {
  StandardFolder standard;
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> support;
    bool useStandard;
    std::vector<std::string> added;     // archive entries taken from the standard folder
    std::vector<std::string> warnings;  // "line: start of the message"
  } cases[] = {
      {"a standard page the support folder lacks", "Display Dialog: welcome\n", {}, true,
       {"welcome.dfm", "welcome.dfm.zyrf"}, {}},
      {"the letter case of the name does not matter", "Display Dialog: WelCome\n", {"readme.txt"}, true,
       {"welcome.dfm", "welcome.dfm.zyrf"}, {}},
      {"the support folder's design wins", "Display Dialog: welcome\n", {"Welcome.DFM", "welcome.dfm.zyrf"}, true,
       {}, {}},
      {"a support design without its rules file", "Display Dialog: welcome\n", {"welcome.dfm"}, true, {},
       {"6: design \"welcome.dfm\" has no rules file \"welcome.dfm.zyrf\""}},
      {"neither in the support folder nor standard", "Display Dialog: welcome\nDisplay Dialog: custom\n", {}, true,
       {"welcome.dfm", "welcome.dfm.zyrf"},
       {"7: dialog \"custom\" has no design: the support folder holds no \"custom.dfm\" and there is no standard"}},
      {"standard pages switched off", "Display Dialog: welcome\n", {}, false, {},
       {"6: dialog \"welcome\" has no design: the support folder holds no \"welcome.dfm\"; the setup will stop"}},
      {"a design in a sub-folder of the support folder", "Display Dialog: pages\\license\n",
       {"pages", "pages/license.dfm", "pages/license.dfm.zyrf"}, true, {}, {}},
      {"a sub-folder is never taken from the standard pages", "Display Dialog: pages\\license\n", {}, true, {},
       {"6: dialog \"pages\\license\" has no design: the support folder holds no \"pages/license.dfm\";"}},
      {"each page is added once", "Display Dialog: license\nDisplay Dialog: License\n", {}, true,
       {"license.dfm", "license.dfm.zyrf"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ResolveDialogs returns the files to add from the standard folder plus warnings positioned at
    // the Display Dialog line that caused them.
    const DialogResources got = ResolveDialogs(Parse(c.script), c.support, c.useStandard, standard.path());
    std::vector<std::string> added;
    for (const ExtraResource& r : got.files) {
      added.push_back(r.entry);
      // Each added entry must come from the standard folder under the same relative name, e.g.
      // entry "welcome.dfm" from standard/welcome.dfm.
      EXPECT_EQ(r.source, standard / r.entry);
    }
    EXPECT_EQ(added, c.added);
    // The count is asserted first, so the indexing of got.warnings below stays in range.
    ASSERT_EQ(got.warnings.size(), c.warnings.size());
    for (size_t i = 0; i < c.warnings.size(); ++i) {
      const std::string shown = std::to_string(got.warnings[i].pos.line + 1) + ": " + got.warnings[i].message;
      // Only the expected prefix is compared, so a case may give just the start of a long message;
      // the full text is printed on failure.
      EXPECT_EQ(shown.substr(0, c.warnings[i].size()), c.warnings[i]) << shown;
    }
  }
}

// The standard folder is read only when standard pages are on and some shown page lacks a support
// design. Only the first call, with welcome missing from the support folder, reaches the
// nonexistent folder and throws.
TEST(ResolveDialogs, StandardFolderIsNeededOnlyWhenAPageIsMissing) {
  TempFolder tmp;
  const fs::path missing = tmp / "no-such-folder";
  const SetupSource source = Parse("Display Dialog: welcome\n");
  EXPECT_THROW(ResolveDialogs(source, {}, true, missing), BuildError);
  EXPECT_NO_THROW(ResolveDialogs(source, {"welcome.dfm", "welcome.dfm.zyrf"}, true, missing));
  EXPECT_NO_THROW(ResolveDialogs(source, {}, false, missing));
  EXPECT_NO_THROW(ResolveDialogs(Parse("Comment: no dialogs\n"), {}, true, missing));
}

// A standard design without its rules file throws rather than warns, unlike the same gap in the
// support folder.
TEST(ResolveDialogs, StandardDesignWithoutRulesFileIsABrokenInstallation) {
  StandardFolder standard;
  fs::remove(standard / "welcome.dfm.zyrf");
  EXPECT_THROW(ResolveDialogs(Parse("Display Dialog: welcome\n"), {}, true, standard.path()), BuildError);
}

// The setting defaults to true when absent; "no" turns it off and an unrecognized value throws.
// substr(10) drops the 10 characters of "[project]\n" from the header, so the setting and the
// remaining header lines form one [project] section.
TEST(SourceParser, StandardDialogsSetting) {
  EXPECT_TRUE(Parse("").project.standardDialogs);
  EXPECT_FALSE(ParseSetupSource("[project]\nstandard dialogs = no\n" + kProjectHeader.substr(10), "s.qms")
                   .project.standardDialogs);
  EXPECT_THROW(ParseSetupSource("[project]\nstandard dialogs = maybe\n" + kProjectHeader.substr(10), "s.qms"),
               SourceError);
}

// A whole build: the archive holds the support folder's files plus the standard
// pages the script shows and the support folder lacks, byte for byte.
class DialogProject {
 public:
  explicit DialogProject(const std::string& extraProject = "") {
    WriteFile(tmp_ / "proj" / "setup.qms", "[project]\n"
                                           "product code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}\n"
                                           "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
                                           "title = Dialogs\n"
                                           "support folder = support\n" +
                                               extraProject +
                                               "[script]\n"
                                               "Wizard Loop\n"
                                               "  Display Dialog: welcome | WIZARD | TRUE\n"
                                               "  Display Dialog: license | WIZARD | TRUE\n"
                                               "  Display Dialog: destination | WIZARD | TRUE\n"
                                               "End\n");
    WriteFile(tmp_ / "proj" / "support" / "license.txt", "terms");
    WriteFile(tmp_ / "proj" / "support" / "license.dfm", "own licence page");
    WriteFile(tmp_ / "proj" / "support" / "license.dfm.zyrf", "own rules");
  }
  // Writes a fake stub and zyr.lib into the temporary folder and directs output to its "out"
  // folder.
  BuildOptions Options() const { return test::FakeEngineOptions(tmp_.path(), tmp_ / "proj" / "setup.qms"); }
  fs::path operator/(const std::string& name) const { return tmp_ / name; }

 private:
  TempFolder tmp_;
};

// The archive must hold exactly these seven entries. License comes from the support folder, since
// its own design wins, while welcome and destination are read byte for byte from the default
// standard folder.
TEST(Build, PacksTheStandardPagesTheScriptShows) {
  DialogProject p;
  EXPECT_TRUE(Build(p.Options()).empty());
  const fs::path standard = kDefaultDialogsFolder;
  std::map<std::string, std::string> expected = {
      {"license.txt", "terms"},
      {"license.dfm", "own licence page"},
      {"license.dfm.zyrf", "own rules"},
      {"welcome.dfm", ReadFile(standard / "welcome.dfm")},
      {"welcome.dfm.zyrf", ReadFile(standard / "welcome.dfm.zyrf")},
      {"destination.dfm", ReadFile(standard / "destination.dfm")},
      {"destination.dfm.zyrf", ReadFile(standard / "destination.dfm.zyrf")},
  };
  EXPECT_EQ(ReadArchive(p / "out" / "setup.res"), expected);
}

TEST(Build, StandardPagesCanBeSwitchedOff) {
  DialogProject p("standard dialogs = no\n");
  const std::vector<Diagnostic> warnings = Build(p.Options());
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].pos.line + 1, 9);  // welcome
  EXPECT_EQ(warnings[1].pos.line + 1, 11);  // destination
  const std::map<std::string, std::string> archive = ReadArchive(p / "out" / "setup.res");
  EXPECT_EQ(archive.count("welcome.dfm"), 0u);
  EXPECT_EQ(archive.count("license.dfm"), 1u);
}

// The example setup of the repository uses the standard pages without a copy.
TEST(Build, ExampleSetupGetsItsPages) {
  TempFolder tmp;
  WriteFile(tmp / "stub.exe", test::FakeStub());
  WriteFile(tmp / "zyr.lib", "zyr");
  // The source lies in the source tree and its support folder holds no copies of the pages, so
  // each page checked below must come from the standard folder.
  BuildOptions o;
  o.source = std::string(QM_SOURCE_DIR) + "/examples/first-setup/setup.qms";
  o.outputFolder = (tmp / "out").string();
  o.stub = (tmp / "stub.exe").string();
  o.zyr = (tmp / "zyr.lib").string();
  EXPECT_TRUE(Build(o).empty());
  const std::map<std::string, std::string> archive = ReadArchive(tmp / "out" / "setup.res");
  for (const char* page : {"maintenance", "welcome", "license", "readme", "destination", "ready", "progress", "finish"}) {
    EXPECT_EQ(archive.count(std::string(page) + ".dfm"), 1u) << page;
    EXPECT_EQ(archive.count(std::string(page) + ".dfm.zyrf"), 1u) << page;
  }
  EXPECT_EQ(archive.count("license.txt"), 1u);
  EXPECT_EQ(archive.count("readme.txt"), 1u);
}

// The option and the warnings as an author sees them on the command line.
TEST(Quillbuild, DialogsOptionAndWarnings) {
  DialogProject p;
  StandardFolder standard;
  const BuildOptions o = p.Options();
  // The command reuses the fixture's options, so the program writes to the same out folder the
  // archive checks read.
  const std::string command = std::string(QM_QUILLBUILD) + " -q " + o.source + " -o " + o.outputFolder +
                              " --stub " + o.stub + " --zyr " + o.zyr;

  std::string output;
  // The small folder has welcome but no destination page.
  EXPECT_EQ(test::RunCommand(command + " --dialogs " + standard.path().string(), output), 0) << output;
  EXPECT_EQ(output, o.source + ":10: warning: dialog \"destination\" has no design: the support folder holds no "
                               "\"destination.dfm\" and there is no standard dialog of that name; the setup will "
                               "stop when it starts\n");
  // welcome.dfm holds the small folder's content, so --dialogs replaced the default folder.
  EXPECT_EQ(ReadArchive(p / "out" / "setup.res")["welcome.dfm"], "design welcome");

  // The named folder does not exist, and welcome and destination are both missing from the support
  // folder, so the folder is needed and the run exits with status 1.
  EXPECT_EQ(test::RunCommand(command + " --dialogs " + (p / "none").string(), output), 1);
  EXPECT_NE(output.find("the standard dialogs folder"), std::string::npos) << output;

  // Without --dialogs, the default standard pages hold every shown page, so the build succeeds
  // with no output at all.
  EXPECT_EQ(test::RunCommand(command, output), 0) << output;
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace qm::builder
