// The install-time commands as a script runs them: the data each one hands the
// engine, the hook that ends a script after a failure (and its exit codes), and
// Apply Changes for a native install.
#include "native/native_commands.h"

#include "commands/variable_commands.h"
#include "fake_variable_platform.h"
#include "native_fixture.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm::native::testing {
namespace {

using qm::testing::TestCommand;
using qm::testing::TestScript;

// Host that keeps error texts instead of showing them, reports every file as missing and always
// grants the instance, so nothing here waits on a dialog or another instance.
struct QuietHost : EngineHost {
  std::vector<std::string> errors;
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
  bool FileExists(const std::string&) override { return false; }
  bool AcquireInstance(const std::string&) override { return true; }
  void ReleaseInstance(const std::string&) override {}
};

struct Translations : RunServices {
  // Only the pair n == 2 with text "Shortcut" is changed: characters 1 to 8 of the guid (past its
  // first character) plus " translated". That is how the queued shortcut name "00000009
  // translated" arises; every other text passes through unchanged.
  std::string Translate(std::string_view guid, int n, const std::string& text) override {
    return n == 2 && text == "Shortcut" ? std::string(guid.substr(1, 8)) + " translated" : text;
  }
};

struct Recorder : UndoProcessor {
  std::vector<std::string> runs;
  // Records whether a rollback or an uninstall was asked for, in call order, and returns 1; the
  // tests compare this list instead of undoing anything.
  int Run(NativeRun&, bool uninstall) override {
    runs.push_back(uninstall ? "UNINSTALL" : "ROLLBACK");
    return 1;
  }
};

// Cmd builds a command from its name and raw parameters; Set wraps "Set Variable" with a name and
// a value.
TestCommand Cmd(const std::string& name, std::vector<std::string> params) { return {name, std::move(params)}; }
TestCommand Set(const std::string& name, const std::string& value) { return Cmd("Set Variable", {name, value}); }

class NativeCommandsTest : public NativeTest {
 protected:
  // The engine is installed as the native engine for the whole test, and the destructor clears it
  // again so no later test sees a pointer to a destroyed fixture.
  NativeCommandsTest() {
    SetNativeEngine(&engine, &host);
    engine.undo = &undo;
    // The target folder and the source file in the "prog" group under the data folder exist before
    // any script runs.
    machine.AddFolder("C:\\App");
    machine.AddFile("D:\\Setup\\data\\prog\\app.exe", "exe");
  }
  ~NativeCommandsTest() override { SetNativeEngine(nullptr, nullptr); }

  // Builds the script text from the commands and an optional file catalog, parses it, and gives
  // the engine the native file list and payload total before a fresh interpreter runs it to the
  // end. The session, engine queue, machine and user persist between calls within one test, which
  // is why later steps reset fields by hand.
  void Run(std::vector<TestCommand> commands, std::vector<std::string> catalog = {}) {
    TestScript source;
    source.commands = std::move(commands);
    source.nativeFiles = std::move(catalog);
    script = ParseScript(source.Text());
    engine.SetScript(script.nativeFiles, script.payloadTotal);
    // Copied from the surroundings so the session and the engine agree on silence.
    session.silent = surroundings.silent;
    session.dataFolder = "D:\\Setup\\data\\";
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, platform);
    RegisterNativeCommands(table);
    Interpreter interpreter(script, vars, session, host_, services, std::move(table));
    interpreter.Run();
    // The interpreter's initialisation replaced the store: the engine reads it too.
  }
  // Flattens the engine's queue into "kind: data" strings, in the order the operations were
  // queued.
  std::vector<std::string> QueuedData() {
    std::vector<std::string> out;
    for (const QueuedOperation& op : engine.queue) out.push_back(op.kind + ": " + op.data);
    return out;
  }

  CompiledScript script;
  Session session;
  QuietHost host_;
  Translations services;
  qm::testing::FakeVariablePlatform platform;
  Recorder undo;
};

// DELAYUNTIL_APPLYCHANGES is TRUE, so each command only queues its operation and nothing runs
// until Apply Changes.
TEST_F(NativeCommandsTest, EachCommandHandsTheEngineItsItems) {
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Set("DELAYUNTIL_APPLYCHANGES", "TRUE"),
      Set("TARGETDIR", "C:\\App\\"),
      Set("ALLUSERS", "FALSE"),
      Cmd("Install Files", {"prog", "", "$TARGETDIR$Bin", "TRUE", "", "", "", "", "TRUE", "", "", "TRUE"}),
      Cmd("Write Registry", {"10", "4", "Software\\$TITLE$", "Folder", "$TARGETDIR$", "TRUE", "FALSE"}),
      Cmd("Write Registry", {"0", "2", "K", "N", "1", "FALSE", "EXPANDSTRING"}),
      Cmd("Create Folder", {"$TARGETDIR$Data"}),
      Cmd("Create Shortcut", {"$TARGETDIR$app.exe|TRUE", "Shortcut", "C:\\Menu|x", "Desc", "-a", "$TARGETDIR$|y", "i.ico|z",
                              "3", "1|q"}),
      Cmd("Edit INI File", {"$TARGETDIR$", "app.ini", "3", "Main", "Key", "Value"}),
      Cmd("Set Environment", {"PATH", ";$TARGETDIR$", "0", "1", "TRUE", "FALSE"}),
      Cmd("Install ODBC Driver", {"Drv", "", "", "$TARGETDIR$", "", "A=[TITLE]"}),
      Cmd("Copy/Move Local Files", {"C:\\From", "*.txt", "C:\\To", "", "TRUE", "x|TRUE"}),
      Cmd("Control Service", {"svc", "$TARGETDIR$", "1", "TRUE"}),
  });
  // Every $...$ and [...] reference is expanded before queuing (TARGETDIR to C:\App\, TITLE to
  // Demo); parameters are reordered, and the parts after "|" in several shortcut parameters do not
  // reach the queue.
  EXPECT_EQ(QueuedData(), (std::vector<std::string>{
                              "Install Files: H0000004,C:\\App\\Bin,TRUE,\"\",\"\",\"\",TRUE,\"\",\"\",TRUE",
                              "Write Registry: TRUE,1,Software\\Demo,Folder,C:\\App\\,STRING",
                              "Write Registry: FALSE,2,K,N,1,EXPANDSTRING",
                              "Create Folder: C:\\App\\Data",
                              "Create Shortcut: \"00000009 translated\",Desc,C:\\Menu,C:\\App\\app.exe,-a,C:\\App\\,i.ico,3,1",
                              "Edit INI File: C:\\App\\app.ini,Main,Key,Value,3",
                              "Set Environment: PATH,;C:\\App\\,0,1,TRUE,FALSE",
                              "Install ODBC Driver: H000000B,Drv,C:\\App\\,A=Demo",
                              "Copy/Move Local Files: C:\\From,*.txt,C:\\To,TRUE,TRUE,\"\"",
                              "Control Service: svc,C:\\App\\,1,TRUE",
                          }));
  // The engine's grandTotal must equal the sum of these seven amounts, 2,120,704 in all.
  EXPECT_EQ(engine.grandTotal, 512 + 512 + 1024 + 10240 + 10240 + 1024 + 2097152);
}

// Writing "abc" as INTEGER cannot be encoded, so the operation fails; with NATIVE_ERROR set to
// ABORT no question is asked, one rollback runs, the script stops before AFTER is set and the exit
// code is 1603.
TEST_F(NativeCommandsTest, AFailedOperationEndsTheScriptWithAFailureCodeAfterARollback) {
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Set("NATIVE_ERROR", "ABORT"),
      Cmd("Write Registry", {"0", "1", "K", "N", "abc", "FALSE", "INTEGER"}),
      Set("AFTER", "ran"),
  });
  EXPECT_EQ(vars.Get("AFTER"), "");
  EXPECT_EQ(session.exitCode, 1603);
  EXPECT_EQ(undo.runs, (std::vector<std::string>{"ROLLBACK"}));
  EXPECT_EQ(user.cancelledBoxes, 1);

  // The user's cancel gives the code of a cancelled installation; without
  // rollback allowed none runs.
  undo.runs.clear();
  // The session outlives the first run, so its exit code is reset before checking the second one.
  session.exitCode = 0;
  // The error prompt is answered with Cancel, which gives 1602, the code of a cancelled
  // installation, instead of 1603; with NATIVE_ROLLBACK FALSE the recorder stays empty.
  user.answers = {Choice::Cancel};
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Set("NATIVE_ROLLBACK", "FALSE"),
      Cmd("Write Registry", {"0", "1", "K", "N", "abc", "FALSE", "INTEGER"}),
      Set("AFTER", "ran"),
  });
  EXPECT_EQ(session.exitCode, 1602);
  EXPECT_TRUE(undo.runs.empty());
}

TEST_F(NativeCommandsTest, AGeneralFailureEndsTheScriptWithItsReason) {
  // With appendFailsAfter at 0 the machine's appends fail from the first one, so creating the
  // folder ends the script with LASTERROR "General setup failure" and 1603, and AFTER is never
  // set.
  machine.appendFailsAfter = 0;
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Cmd("Create Folder", {"C:\\App\\New"}),
      Set("AFTER", "ran"),
  });
  EXPECT_EQ(vars.Get("AFTER"), "");
  EXPECT_EQ(vars.Get("LASTERROR"), "General setup failure");
  EXPECT_EQ(session.exitCode, 1603);
}

TEST_F(NativeCommandsTest, WithTheNativeEngineOffTheCommandsAreNotNative) {
  // NATIVE_ENGINE is never set, so Create Folder is not handled natively: the folder is not made
  // and the run ends with exit code 11.
  Run({Cmd("Create Folder", {"C:\\App\\New"})});
  EXPECT_FALSE(machine.FolderExists("C:\\App\\New"));
  EXPECT_EQ(session.exitCode, 11) << "the installer path is not part of this build";
}

TEST_F(NativeCommandsTest, ApplyChangesRunsTheQueueAndFormsItsResult) {
  // The catalog gives group H0000004 the single file prog\app.exe; Apply Changes writes its
  // outcome into RESULT whether it is named as $RESULT$ or as RESULT.
  auto installFiles = [this] {
    Run({
        Set("NATIVE_ENGINE", "TRUE"),
        Set("DELAYUNTIL_APPLYCHANGES", "TRUE"),
        Set("NATIVE_OVERWRITE", "ALWAYS"),
        Cmd("Comment", {}),
        Cmd("Install Files", {"prog", "", "C:\\App\\", "", "", "", "", "", "", "", "", ""}),
        Cmd("Apply Changes", {"progress", "$RESULT$", "TRUE", "FALSE"}),
    }, {"H0000004", "NEWHEADER", "prog\\app.exe", ""});
  };
  // First pass: the queued copy runs at Apply Changes, the target gets the source's content and
  // RESULT is COMPLETE.
  installFiles();
  EXPECT_EQ(vars.Get("RESULT"), "COMPLETE");
  EXPECT_EQ(machine.Content("C:\\App\\app.exe"), "exe");

  // A file in use goes in place at the next restart.
  machine.File("C:\\App\\app.exe")->locked = true;
  machine.File("D:\\Setup\\data\\prog\\app.exe")->time = 9;
  installFiles();
  EXPECT_EQ(vars.Get("RESULT"), "REBOOT");
  EXPECT_EQ(vars.Get("REBOOTCOMPUTER"), "TRUE");

  // A cancel during the delayed run rolls back and reports CANCEL.
  engine.queue.clear();
  engine.restart = false;
  // StopRequested returns true from the start, so the delayed run is cancelled: RESULT CANCEL,
  // LASTERROR "Setup cancelled" and one rollback.
  worker.stop = true;
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Set("DELAYUNTIL_APPLYCHANGES", "TRUE"),
      Set("ABORTONERROR", "FALSE"),
      Cmd("Create Folder", {"C:\\App\\Later"}),
      Cmd("Apply Changes", {"progress", "RESULT", "TRUE", "FALSE"}),
  });
  EXPECT_EQ(vars.Get("RESULT"), "CANCEL");
  EXPECT_EQ(vars.Get("LASTERROR"), "Setup cancelled");
  EXPECT_EQ(undo.runs, (std::vector<std::string>{"ROLLBACK"}));

  // Uninstall runs the undo of the logs.
  worker.stop = false;
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Cmd("Apply Changes", {"progress", "RESULT", "FALSE", "TRUE"}),
  });
  EXPECT_EQ(vars.Get("RESULT"), "COMPLETE");
  EXPECT_EQ(undo.runs.back(), "UNINSTALL");
}

TEST_F(NativeCommandsTest, MaintenanceAsksForTheSetupSourcesUnlessSilent) {
  // Only E:\Copy holds the product marker under its data folder, so the first answer, E:\Nowhere,
  // is refused and the user is asked again; two browses in all, and the file comes from the copy.
  machine.AddFile("E:\\Copy\\data\\" + kProduct, "");
  user.folders = {std::string("E:\\Nowhere"), std::string("E:\\Copy")};
  std::vector<std::string> catalog = {"H0000003", "NEWHEADER", "prog\\app.exe", ""};
  machine.AddFile("E:\\Copy\\data\\prog\\app.exe", "from the copy");
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Set("MAINTENANCE", "TRUE"),
      Set("NATIVE_OVERWRITE", "ALWAYS"),
      Cmd("Install Files", {"prog", "", "C:\\App\\", "", "", "", "", "", "", "", "", ""}),
  }, catalog);
  EXPECT_EQ(user.browses.size(), 2u);
  EXPECT_EQ(user.browses[0], "Please locate your original setup sources to continue operation");
  EXPECT_EQ(machine.Content("C:\\App\\app.exe"), "from the copy");

  // Silent runs never browse: the count stays at 2 and the script fails with the sources message
  // and 1603; the data folder is first set back to D:\Setup\data\.
  surroundings.silent = true;
  engine.SetDataFolder("D:\\Setup\\data\\");
  Run({
      Set("NATIVE_ENGINE", "TRUE"),
      Set("MAINTENANCE", "TRUE"),
      Cmd("Install Files", {"prog", "", "C:\\App\\", "", "", "", "", "", "", "", "", ""}),
  }, catalog);
  EXPECT_EQ(user.browses.size(), 2u);
  EXPECT_EQ(vars.Get("LASTERROR"), "Original setup sources required to complete operation, sources not found");
  EXPECT_EQ(session.exitCode, 1603);
}

}  // namespace
}  // namespace qm::native::testing
