// The installer commands as a script runs them with the native engine off: the
// properties the install-time commands hand the package, what Apply Changes
// and Apply Patch give the runner and make of its result, the sources check,
// translations, secrets, "Is MSI Setup Installed" and "Transform Instance".
#include "msi/msi_commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "commands/variable_commands.h"
#include "fake_variable_platform.h"
#include "msi/command_properties.h"
#include "msi/installer_state.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/secret_variables.h"
#include "script_text.h"

namespace qm::msi {
namespace {

using qm::testing::TestCommand;
using qm::testing::TestScript;

// A command is its name followed by its parameters in script order. `Set` wraps "Set Variable"
// with a name and a value.
TestCommand Cmd(const std::string& name, std::vector<std::string> params) { return {name, std::move(params)}; }
TestCommand Set(const std::string& name, const std::string& value) { return Cmd("Set Variable", {name, value}); }
// The parameters are the dialog "progress", the result variable RESULT and the install and
// uninstall flags as TRUE or FALSE text.
TestCommand Apply(bool install = true, bool uninstall = false) {
  return Cmd("Apply Changes", {"progress", "RESULT", install ? "TRUE" : "FALSE", uninstall ? "TRUE" : "FALSE"});
}

struct Host : EngineHost {
  std::set<std::string> files;
  // A file exists only if a test put it in `files`, and instances are always granted.
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  bool AcquireInstance(const std::string&) override { return true; }
  void ReleaseInstance(const std::string&) override {}
};

struct Services : RunServices {
  bool natively = false;
  bool translating = false;  // marks every text with its number
  std::optional<std::string> productLanguage;
  bool NativelyInstalled() override { return natively; }
  std::optional<std::string> ProductLanguage() override { return productLanguage; }
  std::string Translate(std::string_view, int n, const std::string& text) override {
    // Prefixing "[n]" lets a test see under which text number each string went through
    // translation.
    return translating ? "[" + std::to_string(n) + "]" + text : text;
  }
};

struct FakeServices : MsiServices {
  std::vector<RunParameters> runs;
  std::vector<std::string> dialogs;
  // `Run` pops a result only while more than one remains, so the last result repeats for every
  // later run. The default is a single success.
  std::deque<RunnerResult> results{{1, "", false}};
  int productState = -1;
  std::vector<int> afterSuccess;
  int guids = 0;
  std::optional<std::string> located;
  int asked = 0;
  std::vector<std::string> translated;

  RunnerResult Run(Interpreter&, const std::string& dialog, const RunParameters& p) override {
    runs.push_back(p);
    dialogs.push_back(dialog);
    RunnerResult r = results.front();
    if (results.size() > 1) results.pop_front();
    return r;
  }
  int ProductState(const std::string&) override { return productState; }
  void ApplyTranslatedTexts(const std::string& package) override { translated.push_back(package); }
  // Counts from 1: the first call gives {00000001-0000-0000-0000-000000000000} and the second
  // {00000002-…}. The shape only holds for single-digit counts.
  std::string NewGuid() override { return "{0000000" + std::to_string(++guids) + "-0000-0000-0000-000000000000}"; }
  std::optional<std::string> LocateSources(Interpreter&) override {
    ++asked;
    return located;
  }
  std::string DataFolder(Interpreter&) override { return "D:\\Setup\\data\\"; }
  void AfterSuccess(Interpreter&, bool, bool, int result) override { afterSuccess.push_back(result); }
};

std::vector<std::string> Names(const std::vector<PropertyAssignment>& list) {
  std::vector<std::string> names;
  // Renders each assignment as "name=value", keeping the order of the list.
  for (const PropertyAssignment& a : list) names.push_back(a.name + "=" + a.value);
  return names;
}

class MsiCommandsTest : public ::testing::Test {
 protected:
  MsiCommandsTest() {
    // The installer state and the secrets are global, so they are reset both before and after each
    // test. The services are unset in the destructor so that no later test reaches this fixture's
    // fake.
    Installer().Reset();
    Secrets().Clear();
    SetMsiServices(&fake);
    session.msiPath = "C:\\Temp\\zyr1\\setup.msi";
    session.tempFolder = "C:\\Temp\\";
  }
  ~MsiCommandsTest() override {
    SetMsiServices(nullptr);
    SetInstallerMediaProvider(nullptr);
    Installer().Reset();
    Secrets().Clear();
  }
  // Each call parses a new script with a new command table and interpreter. `vars`, `session` and
  // the fakes persist across calls within one test.
  void Run(std::vector<TestCommand> commands) {
    TestScript source;
    source.commands = std::move(commands);
    source.sourceFolders = sourceFolders;
    script = ParseScript(source.Text());
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, platform);
    RegisterInstallerCommands(table);
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
  }

  std::vector<std::string> sourceFolders;  // the media folder of each command
  CompiledScript script;
  TVariableManager vars;
  Session session;
  Host host;
  Services services;
  qm::testing::FakeVariablePlatform platform;
  FakeServices fake;
};

TEST_F(MsiCommandsTest, InstallTimeCommandsSwitchOnTheirPartAndPassTheirVariableTexts) {
  // Command numbers count every command, `Set` included. DIR is command 0, the registry writes are
  // 1 and 2, Install Files is 3 and the shortcut is 4.
  Run({Set("DIR", "C:\\App\\"),
       Cmd("Write Registry", {"0", "2", "Software\\$DIR$", "Name", "data in $DIR$", "TRUE", "FALSE"}),
       Cmd("Write Registry", {"0", "2", "Software\\Fixed", "Plain", "plain", "TRUE", "FALSE"}),
       Cmd("Install Files", {"app", "", "$DIR$\\bin\\"}),
       Cmd("Create Shortcut", {"$DIR$app.exe|7", "App", "$DIR$Menu|X", "", "", "", "", "0", "0"}), Apply()});
  ASSERT_EQ(fake.runs.size(), 1u);
  // Each command gets AH<number>=TRUE. Only parameters with variables add PH entries holding their
  // expanded text, so the fixed registry write adds none. For the shortcut, the text after '|' is
  // dropped. MSINTEMP with the session's temp folder comes last.
  EXPECT_EQ(Names(fake.runs[0].edits.assignments),
            (std::vector<std::string>{"AH0000001=TRUE", "PH0000001_1=Software\\C:\\App\\",
                                      "PH0000001_3=data in C:\\App\\", "AH0000002=TRUE", "AH0000003=TRUE",
                                      "PH0000003_1=C:\\App\\bin\\", "AH0000004=TRUE", "PH0000004_3=C:\\App\\Menu",
                                      "PH0000004_4=C:\\App\\app.exe", "MSINTEMP=C:\\Temp\\"}));
  EXPECT_EQ(fake.dialogs[0], "progress");
  EXPECT_EQ(fake.runs[0].kind, RunKind::Install);
  EXPECT_EQ(fake.runs[0].package, "C:\\Temp\\zyr1\\setup.msi");
  EXPECT_EQ(fake.runs[0].dataFolder, "D:\\Setup\\data\\");
  EXPECT_TRUE(fake.translated.empty()) << "no translation";
  // Without a product language, no shortcut record is kept.
  EXPECT_TRUE(Installer().shortcuts.empty());
}

TEST_F(MsiCommandsTest, CommandsThatCopyFilesGetTheirMediaOnceRecorded) {
  // The media folder of each command; Apply Changes asks for the offline media.
  sourceFolders = {"WEB1\\", "", "WEB1\\", "OFFLINE\\", "WEB2\\", "", ""};
  std::vector<std::string> provided;
  SetInstallerMediaProvider([&](Interpreter& in, const std::string& folder) {
    // An install command is recorded (its part switched on) before its media come.
    bool recorded = in.CurrentName() == "Apply Changes";
    // The pending assignments already hold the A entry of the current command when its media are
    // asked for, unless the command is Apply Changes.
    for (const PropertyAssignment& a : Installer().Pending()) recorded |= a.name == "A" + CommandHeaderOf(in);
    provided.push_back(in.CurrentName() + ":" + folder + (recorded ? "" : " (not recorded)"));
    return true;
  });
  Run({Cmd("Install Files", {"app", "", "C:\\App\\"}), Cmd("Write Registry", {"0", "2", "K", "N", "v", "TRUE", "FALSE"}),
       Cmd("Install Assembly", {"asm", "", "", "", "", "", "", "", ""}), Cmd("Install Service", {"svc", "", ""}),
       Cmd("Install ODBC Driver", {"", "odbc", ""}), Cmd("Create Folder", {"C:\\x"}), Apply()});
  EXPECT_EQ(provided, (std::vector<std::string>{"Install Files:WEB1\\", "Install Assembly:WEB1\\",
                                                "Install Service:OFFLINE\\", "Install ODBC Driver:WEB2\\",
                                                "Apply Changes:OFFLINE\\"}));
  EXPECT_EQ(fake.runs.size(), 1u);

  // Media that cannot be had end the script (the provider said so: ABORTONERROR)
  // with a failure's exit code, before anything else runs.
  provided.clear();
  fake.runs.clear();
  SetInstallerMediaProvider([&](Interpreter& in, const std::string& folder) {
    provided.push_back(in.CurrentName() + ":" + folder);
    return false;
  });
  // A refusal at Install Files ends the script there, so AFTER, which this test never set before,
  // stays empty. No run happens, and the exit code is 1603.
  Run({Cmd("Install Files", {"app", "", "C:\\App\\"}), Set("AFTER", "ran"), Apply()});
  EXPECT_EQ(provided, std::vector<std::string>{"Install Files:WEB1\\"});
  EXPECT_EQ(vars.Get("AFTER"), "");
  EXPECT_TRUE(fake.runs.empty());
  EXPECT_EQ(session.exitCode, 1603);
}

TEST_F(MsiCommandsTest, LineBreaksAreKeptAsNewlineMarks) {
  Run({Set("NOTE", "one$NEWLINE$two"), Cmd("Write Registry", {"0", "2", "K", "N", "$NOTE$", "TRUE", "FALSE"}),
       Apply()});
  // Index 1 is PH0000001_3, the registry value, after the AH entry. $NEWLINE$ stays as literal
  // text instead of becoming a line break.
  EXPECT_EQ(Names(fake.runs[0].edits.assignments)[1], "PH0000001_3=one$NEWLINE$two");
}

TEST_F(MsiCommandsTest, ApplyChangesReportsTheRunnersResult) {
  const struct {
    RunnerResult r;
    const char* result;
    const char* reboot;
    const char* lastError;
    bool closing;
  } cases[] = {
      {{1, "", false}, "COMPLETE", "FALSE", "", true},
      {{2, "", false}, "REBOOT", "TRUE", "", true},
      {{0, "Setup cancelled", false}, "CANCEL", "FALSE", "Setup cancelled", false},
      {{-1, "Fatal error during installation", false}, "ERROR", "FALSE", "Fatal error during installation", false},
  };
  // `vars` is shared across the rows, so each row reads RESULT, REBOOTCOMPUTER and LASTERROR as
  // this row's run left them.
  for (const auto& c : cases) {
    fake.results = {c.r};
    fake.afterSuccess.clear();
    Run({Apply()});
    EXPECT_EQ(vars.Get("RESULT"), c.result);
    EXPECT_EQ(vars.Get("REBOOTCOMPUTER"), c.reboot) << c.result;
    EXPECT_EQ(vars.Get("LASTERROR"), c.lastError) << c.result;
    // `AfterSuccess` is called only for results 1 and 2.
    EXPECT_EQ(fake.afterSuccess.size(), c.closing ? 1u : 0u) << c.result;
  }
}

TEST_F(MsiCommandsTest, TheKindOfRunFollowsTheFlags) {
  // With both flags set, install wins. With neither, the kind is Neither, yet a run still happens.
  Run({Apply(true, false), Apply(false, true), Apply(false, false), Apply(true, true)});
  ASSERT_EQ(fake.runs.size(), 4u);
  EXPECT_EQ(fake.runs[0].kind, RunKind::Install);
  EXPECT_EQ(fake.runs[1].kind, RunKind::Uninstall);
  EXPECT_EQ(fake.runs[2].kind, RunKind::Neither);
  EXPECT_EQ(fake.runs[3].kind, RunKind::Install);
}

TEST_F(MsiCommandsTest, ASecondRunWritesOnlyWhatWasAddedSince) {
  // The first Apply hands the Create Folder at command 0 with its expanded path. The second has
  // only MSINTEMP, because nothing was added since the first. The third has AH0000003 without a PH
  // entry, because "C:\\y" holds no variable.
  Run({Cmd("Create Folder", {"$TEMPDIR$x"}), Apply(), Apply(), Cmd("Create Folder", {"C:\\y"}), Apply()});
  ASSERT_EQ(fake.runs.size(), 3u);
  EXPECT_EQ(Names(fake.runs[0].edits.assignments),
            (std::vector<std::string>{"AH0000000=TRUE", "PH0000000_1=C:\\Temp\\x", "MSINTEMP=C:\\Temp\\"}));
  EXPECT_EQ(Names(fake.runs[1].edits.assignments), std::vector<std::string>{"MSINTEMP=C:\\Temp\\"});
  EXPECT_EQ(Names(fake.runs[2].edits.assignments),
            (std::vector<std::string>{"AH0000003=TRUE", "MSINTEMP=C:\\Temp\\"}));
  EXPECT_EQ(fake.runs[2].properties.size(), 6u) << "the property list keeps the whole run";
}

TEST_F(MsiCommandsTest, SecretsStayOutOfThePackageTheFileAndTheTrace) {
  Secrets().Add("DBPASS");
  // DBPASS is declared secret, and CONN holds it only through a variable. Both values reach the
  // package only through `secretProperties`, never through assignments, properties or variables,
  // while PLAIN still appears among the variables.
  Run({Set("DBPASS", "s3cr'et"), Set("CONN", "user=sa;pwd=$DBPASS$"), Set("PLAIN", "hello"),
       Cmd("Install Service", {"svc", "C:\\Svc\\", "", "Svc", "Service", "", "0", "FALSE", "", "", "0", "1",
                               ".\\svcuser", "$DBPASS$", ""}),
       Cmd("Write Registry", {"0", "2", "K", "Conn", "$CONN$", "TRUE", "FALSE"}), Apply()});
  const RunParameters& p = fake.runs[0];
  for (const PropertyAssignment& a : p.edits.assignments)
    EXPECT_EQ(a.value.find("s3cr"), std::string::npos) << a.name << " is in the package";
  for (const auto& [name, value] : p.properties)
    EXPECT_EQ(value.find("s3cr"), std::string::npos) << name << " is in the properties file";
  bool plainSeen = false;
  for (const auto& [name, value] : p.variables) {
    EXPECT_EQ(value.find("s3cr"), std::string::npos) << name << " is in the properties file and the trace";
    plainSeen |= name == "PLAIN";
  }
  EXPECT_TRUE(plainSeen);
  // Install Service is command 3 and the registry write command 4. The secret values are fully
  // expanded, and their names are listed again, in the same order, as hidden names for the editor.
  EXPECT_EQ(Names(p.secretProperties),
            (std::vector<std::string>{"PH0000003_5=s3cr'et", "PH0000004_3=user=sa;pwd=s3cr'et"}));
  EXPECT_EQ(p.edits.hiddenNames, (std::vector<std::string>{"PH0000003_5", "PH0000004_3"}));
}

TEST_F(MsiCommandsTest, APasswordParameterIsASecretEvenWithoutADeclaredSecret) {
  // The password parameter, which comes 14th, makes PH0000001_5 secret even though PW was never
  // declared secret.
  Run({Set("PW", "x"), Cmd("Install Service", {"svc", "C:\\Svc\\", "", "Svc", "Service", "", "0", "FALSE", "", "",
                                               "0", "1", "user", "$PW$", ""}),
       Apply()});
  EXPECT_EQ(Names(fake.runs[0].secretProperties), std::vector<std::string>{"PH0000001_5=x"});
}

TEST_F(MsiCommandsTest, ApplyPatchRunsThePatchBesideThePackage) {
  // Apply Patch runs a Patch kind on the .msp next to the session's .msi, without assignments, and
  // writes COMPLETE to PATCHED.
  Run({Cmd("Create Folder", {"$TEMPDIR$x"}), Cmd("Apply Patch", {"PATCHED"}), Apply()});
  ASSERT_EQ(fake.runs.size(), 2u);
  EXPECT_EQ(fake.runs[0].kind, RunKind::Patch);
  EXPECT_EQ(fake.runs[0].package, "C:\\Temp\\zyr1\\setup.msp");
  EXPECT_TRUE(fake.runs[0].edits.assignments.empty());
  EXPECT_EQ(vars.Get("PATCHED"), "COMPLETE");
  EXPECT_TRUE(fake.afterSuccess.size() == 1) << "only Apply Changes closes with the cache";
  // The patch does not consume the pending assignments, so the following Apply Changes still
  // receives them.
  EXPECT_EQ(fake.runs[1].edits.assignments.size(), 4u) << "the patch left the assignments for the package";

  fake.runs.clear();
  // With the native engine on, Apply Patch runs nothing and reports ERROR.
  Run({Set("NATIVE_ENGINE", "TRUE"), Cmd("Apply Patch", {"PATCHED"})});
  EXPECT_TRUE(fake.runs.empty());
  EXPECT_EQ(vars.Get("PATCHED"), "ERROR");
}

TEST_F(MsiCommandsTest, MissingSourcesInAMaintenanceInstallAreAskedFor) {
  const struct {
    // Only a maintenance install without the marker file asks for sources. If none are located,
    // the result is CANCEL with no run and a fixed LASTERROR text. If sources are located, the run
    // uses them as its data folder.
    bool maintenance, install, marker;
    std::optional<std::string> located;
    int asked;
    const char* result;
  } cases[] = {
      {true, true, false, std::nullopt, 1, "CANCEL"},
      {true, true, false, "E:\\found\\data\\", 1, "COMPLETE"},
      {true, true, true, std::nullopt, 0, "COMPLETE"},
      {false, true, false, std::nullopt, 0, "COMPLETE"},
      {true, false, false, std::nullopt, 0, "COMPLETE"},  // a removal needs no sources
  };
  for (const auto& c : cases) {
    fake.asked = 0;
    fake.runs.clear();
    fake.located = c.located;
    host.files.clear();
    // The marker is a file in the data folder named after the script's product code.
    if (c.marker) host.files.insert("D:\\Setup\\data\\{11111111-2222-3333-4444-555555555555}");
    Run({Set("MAINTENANCE", c.maintenance ? "TRUE" : "FALSE"), Apply(c.install, !c.install)});
    EXPECT_EQ(fake.asked, c.asked);
    EXPECT_EQ(vars.Get("RESULT"), c.result);
    if (c.asked && !c.located) {
      EXPECT_TRUE(fake.runs.empty());
      EXPECT_EQ(vars.Get("LASTERROR"), "Original setup sources required to complete operation, sources not found");
    }
    if (c.located) {
      EXPECT_EQ(fake.runs[0].dataFolder, *c.located);
    }
  }
}

TEST_F(MsiCommandsTest, ATranslationRenamesShortcutsAndFileTypesInThePackage) {
  // With a product language and the fake translator, the shortcut name and description go through
  // text numbers 2 and 4, and the file type's ProgId and description through 1 and 3.
  services.productLanguage = "1031";
  services.translating = true;
  Run({Cmd("Create Shortcut", {"C:\\App\\app.exe", "App", "C:\\Menu", "Starts it", "", "", "", "0", "0"}),
       Cmd("Create File Type", {"App.Doc", "app.exe", "Document", "", "0", "", ""}),
       Cmd("Advertised File Type", {"App.Adv", "", "Advertised"}), Apply()});
  ASSERT_EQ(Installer().shortcuts.size(), 1u);
  // Create Shortcut is command 0, which makes its directory key DH0000000.
  EXPECT_EQ(Installer().shortcuts[0].directoryKey, "DH0000000");
  EXPECT_EQ(Installer().shortcuts[0].name, "[2]App");
  EXPECT_EQ(Installer().shortcuts[0].description, "[4]Starts it");
  ASSERT_EQ(Installer().fileTypes.size(), 2u);
  EXPECT_EQ(Installer().fileTypes[0].progId, "App.Doc");
  EXPECT_EQ(Installer().fileTypes[0].translatedProgId, "[1]App.Doc");
  EXPECT_EQ(Installer().fileTypes[0].description, "[3]Document");
  // The translated texts are applied to the package once, and ProductLanguage is appended as the
  // last assignment.
  EXPECT_EQ(fake.translated, std::vector<std::string>{"C:\\Temp\\zyr1\\setup.msi"});
  EXPECT_EQ(Names(fake.runs[0].edits.assignments).back(), "ProductLanguage=1031");

  services.productLanguage.reset();
  Installer().Reset();
  // Without a language there is no translation. An advertised file type is still recorded, with
  // $TITLE$ expanded to "Demo".
  Run({Cmd("Advertised File Type", {"App.Adv", "", "Advertised $TITLE$"})});
  ASSERT_EQ(Installer().fileTypes.size(), 1u) << "advertised file types are always listed";
  EXPECT_EQ(Installer().fileTypes[0].description, "Advertised Demo") << "expanded, not translated";
}

TEST_F(MsiCommandsTest, IsMsiSetupInstalledAsksTheNativeLogsThenTheInstaller) {
  const struct {
    bool natively;
    int state;
    const char* answer;
  } cases[] = {{false, 5, "TRUE"}, {false, 2, "FALSE"}, {false, -1, "FALSE"}, {true, -1, "TRUE"}};
  for (const auto& c : cases) {
    services.natively = c.natively;
    fake.productState = c.state;
    Run({Cmd("Is MSI Setup Installed", {"{11111111-2222-3333-4444-555555555555}", "$INSTALLED$"})});
    EXPECT_EQ(vars.Get("INSTALLED"), c.answer);
  }
}

TEST_F(MsiCommandsTest, TransformInstanceGivesANewInstanceItsOwnIdentity) {
  // Transform Instance draws two GUIDs, the product code first and the revision code second.
  // NEWINSTANCE is set back to FALSE, and the first run's edits carry the new identity and
  // regenerate the component ids.
  Run({Set("NEWINSTANCE", "TRUE"), Cmd("Transform Instance", {}), Apply(), Apply()});
  EXPECT_EQ(vars.Get("PRODUCTCODE"), "{00000001-0000-0000-0000-000000000000}");
  EXPECT_EQ(vars.Get("REVISIONCODE"), "{00000002-0000-0000-0000-000000000000}");
  EXPECT_EQ(vars.Get("NEWINSTANCE"), "FALSE") << "the new identity is not installed";
  ASSERT_EQ(fake.runs.size(), 2u);
  EXPECT_TRUE(fake.runs[0].edits.newInstance);
  EXPECT_TRUE(fake.runs[0].edits.regenerateComponentIds);
  EXPECT_EQ(fake.runs[0].edits.productCode, "{00000001-0000-0000-0000-000000000000}");
  EXPECT_EQ(fake.runs[0].edits.revisionCode, "{00000002-0000-0000-0000-000000000000}");
  EXPECT_EQ(Installer().newInstancePackage, "C:\\Temp\\zyr1\\setup.msi");

  // `fake.runs` is not cleared, so index 3 is this script's second Apply, which does not
  // regenerate the ids again.
  fake.results = {{1, "", true}};
  Installer().Reset();
  Run({Set("NEWINSTANCE", "TRUE"), Cmd("Transform Instance", {}), Apply(), Apply()});
  EXPECT_FALSE(fake.runs[3].edits.regenerateComponentIds) << "identifiers are regenerated once";

  Installer().Reset();
  fake.guids = 0;
  // With a patch present beside the package, Transform Instance keeps the existing product code
  // and does not mark a new instance.
  host.files.insert("C:\\Temp\\zyr1\\setup.msp");
  Run({Set("NEWINSTANCE", "TRUE"), Cmd("Transform Instance", {})});
  EXPECT_EQ(vars.Get("PRODUCTCODE"), "{11111111-2222-3333-4444-555555555555}") << "a patch keeps the instance";
  EXPECT_FALSE(Installer().newInstance);
}

}  // namespace
}  // namespace qm::msi
