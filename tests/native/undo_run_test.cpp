// Uninstall and rollback against the in-memory machine: what each undo kind
// puts back, which records a rollback takes (only its own run's), that it never
// stops halfway and says so when something stays, and what an uninstall does
// with cancels, damaged logs and things already gone.
#include "native/undo_run.h"

#include <sstream>

#include "native/registry_data.h"
#include "native_fixture.h"

namespace qm::native::testing {
namespace {

// The shared-file counts key. Install Files with its shared item TRUE raises the count under the
// file's path, and an uninstall lowers it, or removes both file and value when nothing else
// counts.
constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
// The machine-wide environment key, which Set Environment writes when its last item is TRUE; with
// FALSE it writes the user's Environment key.
constexpr const char* kMachineEnvironment = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Everything of the machine a setup may touch, as text: two states compare
// equal when the machine is as it was. The native logs are left out.
std::string State(const FakeMachine& machine) {
  std::ostringstream out;
  for (const auto& [key, file] : machine.files) {
    // Log files are left out by their key as FakeMachine stores it: containing NATIVE. and ending
    // in .LOG. This way records written or cut during a run never make two states differ.
    if (key.find("NATIVE.") != std::string::npos && key.rfind(".LOG") == key.size() - 4) continue;
    out << "file " << file.name << " [" << file.content << "] " << file.attributes << "\n";
  }
  for (const auto& [key, folder] : machine.folders)
    if (key != FakeMachine::K(kCache + kRevision)) out << "folder " << folder << "\n";
  for (const auto& [key, values] : machine.registry) {
    out << "key " << key << "\n";
    for (const auto& [name, value] : values.values)
      out << "  " << value.first << "=" << value.second.type << ":" << HexText(value.second.data) << "\n";
  }
  for (const auto& [name, service] : machine.services) out << "service " << name << " " << service.state << "\n";
  for (const auto& [key, value] : machine.ini) out << "ini " << key << "=" << value << "\n";
  // Pending restart moves are part of the state, so a replacement that was not withdrawn shows as
  // a difference.
  for (const auto& [from, to] : machine.restartMoves) out << "restart " << from << " -> " << to << "\n";
  return out.str();
}

// The product of the tests: files (one over an existing file, one shared),
// registry values in both views (one over an existing value), an environment
// value, INI entries, a shortcut, a service.
class UndoRunTest : public NativeTest {
 protected:
  UndoRunTest() {
    // ALWAYS with OLDER TRUE makes Install Files replace whatever is at the target. The product's
    // app.exe v2 overwrites the v1 from MachineBeforeProduct, and a backup of v1 is made.
    vars.Put("NATIVE_OVERWRITE", "ALWAYS");
    vars.Put("NATIVE_OVERWRITE_OLDER", "TRUE");
    // Source files under D:\Setup\data, each with a version and date 5. SetScript maps each
    // four-item entry's id to one of them, and Install Files names that id.
    machine.AddFile("D:\\Setup\\data\\prog\\app.exe", "exe v2", FileVersion{2, 0, 0, 0}, 5);
    machine.AddFile("D:\\Setup\\data\\prog\\shared.dll", "dll", FileVersion{1, 0, 0, 0}, 5);
    machine.AddFile("D:\\Setup\\data\\prog\\svc.exe", "service", FileVersion{1, 0, 0, 0}, 5);
    machine.AddFolder("C:\\Program Files");
    machine.AddFolder("C:\\Menu");
    machine.AddFolder("C:\\Windows");
    // Keys every Windows has.
    machine.WriteValue(RegRoot::LocalMachine, kSharedDlls, "x", DwordValue(1), RegView::Bits32);
    machine.DeleteValue(RegRoot::LocalMachine, kSharedDlls, "x", RegView::Bits32);
    machine.WriteValue(RegRoot::LocalMachine, kMachineEnvironment, "x", DwordValue(1), RegView::Bits32);
    machine.DeleteValue(RegRoot::LocalMachine, kMachineEnvironment, "x", RegView::Bits32);
    engine.SetScript({"0000AAAA", "NEWHEADER", "prog\\app.exe", "", "0000BBBB", "NEWHEADER", "prog\\shared.dll", "",
                      "0000CCCC", "NEWHEADER", "prog\\svc.exe", ""},
                     0);
  }

  // withService false leaves out the last operation, for tests where a service would add steps or
  // waits.
  void InstallProduct(bool withService = true) {
    // Two Install Files into C:\Program Files\App. The second has its eighth item TRUE, which
    // makes shared.dll a shared file counted under kSharedDlls.
    RunOperation("Install Files", {"0000AAAA", "C:\\Program Files\\App", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE",
                                   "FALSE", "FALSE", "FALSE"});
    RunOperation("Install Files", {"0000BBBB", "C:\\Program Files\\App", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE",
                                   "TRUE", "FALSE", "FALSE"});
    // Root item 2 writes under LocalMachine and 1 under CurrentUser. The third write goes to the
    // 64-bit view, so both views get values.
    RunOperation("Write Registry", {"FALSE", "2", "SOFTWARE\\Vendor\\App\\Settings", "Folder", "C:\\App", "STRING"});
    RunOperation("Write Registry", {"FALSE", "2", "SOFTWARE\\Shared", "Mode", "new", "STRING"});
    RunOperation("Write Registry", {"FALSE", "2", "SOFTWARE\\Vendor64", "Wide", "1", "INTEGER"}, "x64");
    // Adds ;C:\App to the machine PATH that MachineBeforeProduct fills. The undo must take out
    // just that part.
    RunOperation("Set Environment", {"PATH", ";C:\\App", "0", "1", "TRUE", "TRUE"});
    RunOperation("Edit INI File", {"C:\\Program Files\\App\\app.ini", "Main", "Folder", "C:\\App", "0"});
    // Mode 3 adds app to the Apps List that the machine already holds as other.
    RunOperation("Edit INI File", {"C:\\Windows\\win.ini", "Apps", "List", "app", "3"});
    RunOperation("Create Shortcut", {"App", "The app", "C:\\Menu\\Vendor", "C:\\Program Files\\App\\app.exe", "", "",
                                     "", "0", "0"});
    if (withService)
      RunOperation("Install Service", {"0000CCCC", "AppSvc", "App Service", "", "", "", "C:\\Program Files\\App", "0",
                                       "FALSE", "1", "1", "", "", ""});
  }

  // What was there before the product: a file it replaces, a value it
  // overwrites, a list it adds to.
  void MachineBeforeProduct() {
    // An older app.exe for the install to replace and back up, a Mode value to overwrite, and a
    // PATH and an INI list to add to. INI entries are held apart from file content, so win.ini's
    // text stays empty.
    machine.AddFile("C:\\Program Files\\App\\app.exe", "exe v1", FileVersion{1, 0, 0, 0}, 1);
    machine.WriteValue(RegRoot::LocalMachine, "SOFTWARE\\Shared", "Mode", StringValue("old"), RegView::Bits32);
    machine.WriteValue(RegRoot::LocalMachine, "System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                       "PATH", StringValue("C:\\Windows", reg_type::kExpandString), RegView::Bits32);
    machine.AddFile("C:\\Windows\\win.ini", "");
    machine.WriteIni("C:\\Windows\\win.ini", "Apps", "List", "other");
  }

  int Undo(const std::string& mode) {
    // A run with a mode and no operation. Its result is read back from the engine.
    NativeRun run(engine, worker, mode);
    run.Execute();
    return engine.runResult;
  }
};

TEST_F(UndoRunTest, ARollbackPutsTheMachineBackAsItWas) {
  MachineBeforeProduct();
  // before includes the D: sources and the empty keys every Windows has. The rollback must bring
  // every file, value, INI entry and service back to match it.
  std::string before = State(machine);
  InstallProduct();
  ASSERT_NE(State(machine), before);
  // INI entries are stored apart from file content, so win.ini's text stays empty while its List
  // changes.
  EXPECT_EQ(machine.Content("C:\\Windows\\win.ini"), "");
  EXPECT_EQ(Undo("ROLLBACK"), 1);
  EXPECT_EQ(State(machine), before);
  EXPECT_EQ(machine.Content("C:\\Program Files\\App\\app.exe"), "exe v1") << "the replaced file is back";
  EXPECT_EQ(ValueText(*machine.Value(RegRoot::LocalMachine, "SOFTWARE\\Shared", "Mode")), "old");
  EXPECT_EQ(machine.ReadIni("C:\\Windows\\win.ini", "Apps", "List"), "other");
  EXPECT_TRUE(machine.services.empty());
  // The rollback also removes its own records and the log folder this run created, and it uses up
  // every backup.
  EXPECT_FALSE(machine.FileExists(kLogBase + ".native.elements.log")) << "no records of undone changes stay";
  EXPECT_FALSE(machine.FolderExists(kCache + kRevision)) << "nor the folder this run made for them";
  EXPECT_TRUE(engine.backups.empty());
}

TEST_F(UndoRunTest, ARunThatStandsDeletesItsBackups) {
  MachineBeforeProduct();
  InstallProduct(false);
  // Only app.exe was replaced, so the one backup holds its v1 content.
  ASSERT_EQ(engine.backups.size(), 1u);
  std::string backup = engine.backups[0].path;
  EXPECT_EQ(machine.Content(backup), "exe v1");
  // DiscardBackups deletes the backup file, so v1 can no longer come back, and the uninstall after
  // it just removes app.exe.
  engine.DiscardBackups();
  EXPECT_FALSE(machine.FileExists(backup));
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_FALSE(machine.FileExists("C:\\Program Files\\App\\app.exe")) << "an uninstall removes, it does not restore";
}

TEST_F(UndoRunTest, ARollbackUndoesOnlyItsOwnRunAndAnUninstallEveryRun) {
  // pristine is the fixture's machine, without MachineBeforeProduct.
  std::string pristine = State(machine);
  InstallProduct();
  engine.DiscardBackups();
  // A newer source gives the later run something to replace. installed captures the product along
  // with this v3 source.
  machine.AddFile("D:\\Setup\\data\\prog\\app.exe", "exe v3", FileVersion{3, 0, 0, 0}, 9);
  std::string installed = State(machine);
  std::string logs = machine.Content(kLogBase + ".native.data.log");

  // A later run (another process) repairs the product and fails: only what it
  // did is undone, and the earlier records are as they were.
  FakeWorker laterWorker;
  // A second engine over the same machine and variables plays another process. Its records go
  // after the earlier ones in the same set.
  TNativeEngine later(vars, machine, user, surroundings);
  later.SetScript({"0000AAAA", "NEWHEADER", "prog\\app.exe", ""}, 0);
  auto run = [&](const std::string& kind, std::vector<std::string> items) {
    NativeRun r(later, laterWorker, kind);
    r.Execute({kind, 0, ToCommaText(items), "Win32"});
  };
  run("Install Files", {"0000AAAA", "C:\\Program Files\\App", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE",
                        "FALSE", "FALSE"});
  run("Write Registry", {"FALSE", "2", "SOFTWARE\\Vendor\\App\\Settings", "Folder", "D:\\Elsewhere", "STRING"});
  run("Edit INI File", {"C:\\Program Files\\App\\app.ini", "Main", "Folder", "D:\\Elsewhere", "0"});
  run("Create Shortcut", {"App", "The app", "C:\\Menu\\Vendor", "C:\\Program Files\\App\\app.exe", "-new", "", "", "0", "0"});
  // The later run replaced the installed v2 with v3.
  EXPECT_EQ(machine.Content("C:\\Program Files\\App\\app.exe"), "exe v3");
  NativeRun rollback(later, laterWorker, "ROLLBACK");
  // The rollback undoes only the four changes the later run made and cuts its records off. The
  // product returns to installed and the data log is exactly what the first run left.
  rollback.Execute();
  EXPECT_EQ(later.runResult, 1);
  EXPECT_EQ(State(machine), installed) << "the installed product is whole";
  EXPECT_EQ(machine.Content(kLogBase + ".native.data.log"), logs) << "the earlier records stay as they were";

  // The uninstall through the first engine undoes every record that is left, so all records of the
  // first run.
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  // The log files stay for the cache removal to take away.
  machine.AddFile("D:\\Setup\\data\\prog\\app.exe", "exe v2", FileVersion{2, 0, 0, 0}, 5);
  EXPECT_EQ(State(machine), pristine);
}

TEST_F(UndoRunTest, ARollbackLeavesNoRecordsInALogFolderThatWasThereBefore) {
  // A log folder that existed before is kept by the rollback, but its four files are removed.
  machine.AddFolder(kCache + kRevision);
  InstallProduct(false);
  EXPECT_EQ(Undo("ROLLBACK"), 1);
  EXPECT_TRUE(machine.FolderExists(kCache + kRevision));
  for (std::string_view suffix : kNativeLogSuffixes) EXPECT_FALSE(machine.FileExists(kLogBase + std::string(suffix)));
}

TEST_F(UndoRunTest, AProgramThatCannotStartEndsAnUninstallButNotARollback) {
  machine.AddFile("D:\\Setup\\data\\prog\\server.exe", "com server", FileVersion{1, 0, 0, 0}, 5);
  engine.SetScript({"0000EEEE", "NEWHEADER", "prog\\server.exe", ""}, 0);
  // For each mode a fresh product installs server.exe with its seventh item TRUE. Then
  // startFailure 2 makes starting a program fail during the undo. A rollback goes past it, undoes
  // the rest and ends -1 with a message saying it was incomplete. An uninstall stops there with a
  // general failure and leaves server.exe.
  for (const char* mode : {"ROLLBACK", "UNINSTALL"}) {
    // startFailure 0 lets the install itself start what it needs.
    machine.startFailure = 0;
    TNativeEngine product(vars, machine, user, surroundings);
    product.SetScript({"0000EEEE", "NEWHEADER", "prog\\server.exe", ""}, 0);
    NativeRun install(product, worker, "Install Files");
    install.Execute({"Install Files", 0,
                     ToCommaText({"0000EEEE", "C:\\Program Files\\App", "FALSE", "FALSE", "FALSE", "FALSE", "TRUE",
                                  "FALSE", "FALSE", "FALSE"}),
                     "Win32"});
    ASSERT_TRUE(machine.FileExists("C:\\Program Files\\App\\server.exe"));
    machine.startFailure = 2;
    NativeRun undo(product, worker, mode);
    undo.Execute();
    EXPECT_EQ(product.runResult, -1) << mode;
    if (std::string(mode) == "ROLLBACK") {
      EXPECT_NE(product.message.find("incomplete"), std::string::npos);
      EXPECT_FALSE(machine.FileExists("C:\\Program Files\\App\\server.exe")) << "the rest is undone";
    } else {
      EXPECT_EQ(product.message, "General setup failure");
      EXPECT_TRUE(machine.FileExists("C:\\Program Files\\App\\server.exe")) << "an uninstall ends there";
    }
    // The logs and the installed file are removed so the next mode starts from an empty set.
    for (std::string_view suffix : kNativeLogSuffixes) machine.files.erase(FakeMachine::K(kLogBase + std::string(suffix)));
    machine.files.erase(FakeMachine::K("C:\\Program Files\\App\\server.exe"));
  }
}

TEST_F(UndoRunTest, AStepThatFailsIsSkippedTheRestUndoneAndTheResultIsNoSuccess) {
  machine.WriteValue(RegRoot::LocalMachine, "SOFTWARE\\Shared", "Mode", StringValue("old"), RegView::Bits32);
  InstallProduct(false);
  // ABORT as the error policy, yet the rollback still goes on.
  vars.Put("NATIVE_ERROR", "ABORT");
  // The old value cannot be written back.
  machine.failWrites[FakeMachine::K("SOFTWARE\\Shared")] = error_code::kAccessDenied;
  EXPECT_EQ(Undo("ROLLBACK"), -1);
  EXPECT_NE(engine.message.find("The rollback was incomplete: 1 of"), std::string::npos) << engine.message;
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "FALSE") << "a rollback's failure is no cancel";
  EXPECT_FALSE(machine.FileExists("C:\\Program Files\\App\\app.exe")) << "records before and after it are undone";
  EXPECT_FALSE(machine.Value(RegRoot::LocalMachine, "SOFTWARE\\Vendor\\App\\Settings", "Folder"));
  EXPECT_FALSE(machine.FileExists("C:\\Menu\\Vendor\\App.lnk"));
  EXPECT_TRUE(machine.FileExists(kLogBase + ".native.elements.log")) << "the records stay for another try";
}

TEST_F(UndoRunTest, ARollbackSkipsDamagedLinesAndSaysSo) {
  InstallProduct(false);
  std::string weights = kLogBase + ".native.weight.log";
  // The first weight becomes x and the last Delete File element becomes an unknown name, giving
  // two damaged records. The rollback skips them, counts them in its message and undoes the rest.
  machine.files[FakeMachine::K(weights)].content.replace(0, 1, "x");
  std::string elements = kLogBase + ".native.elements.log";
  FakeFile& file = machine.files[FakeMachine::K(elements)];
  file.content.replace(file.content.rfind("Delete File"), 11, "Delete Fxle");
  EXPECT_EQ(Undo("ROLLBACK"), -1);
  EXPECT_NE(engine.message.find("2 of"), std::string::npos) << engine.message;
  EXPECT_FALSE(machine.Value(RegRoot::LocalMachine, "SOFTWARE\\Vendor\\App\\Settings", "Folder")) << "the rest is undone";
}

TEST_F(UndoRunTest, AnUninstallWithDamagedLogsFailsWithoutChangingAnything) {
  InstallProduct(false);
  engine.DiscardBackups();
  std::string installed = State(machine);
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  std::string weights = kLogBase + ".native.weight.log";
  std::string original = machine.Content(weights);
  // The weights file is re-added after each damage. In both cases the uninstall fails before
  // touching the machine, unlike a rollback, which skips damaged lines.
  for (const Case& c : std::vector<Case>{
           {"a weight that is no number", [&] { machine.files[FakeMachine::K(weights)].content = "abc\r\n" + original; }},
           {"a missing file", [&] { machine.files.erase(FakeMachine::K(weights)); }},
       }) {
    c.damage();
    EXPECT_EQ(Undo("UNINSTALL"), -1) << c.name;
    EXPECT_EQ(engine.message, "General setup failure") << c.name;
    EXPECT_EQ(State(machine), installed) << c.name;
    machine.AddFile(weights, original);
  }
  // Unequal line counts: the records all four files hold are undone.
  machine.files[FakeMachine::K(weights)].content += "512\r\n1024\r\n";
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_FALSE(machine.FileExists("C:\\Program Files\\App\\app.exe"));
}

TEST_F(UndoRunTest, AnUninstallStopsAtACancelAndARollbackDoesNot) {
  InstallProduct(false);
  engine.DiscardBackups();
  // The worker reports a stop after two progress reports. The uninstall works from the last record
  // back, so the shortcut is gone, the early app.exe record is still in place, and the result is
  // 0.
  worker.stopAfterReports = 2;
  EXPECT_EQ(Undo("UNINSTALL"), 0);
  EXPECT_TRUE(machine.FileExists("C:\\Program Files\\App\\app.exe")) << "the first records stay undone";
  EXPECT_FALSE(machine.FileExists("C:\\Menu\\Vendor\\App.lnk")) << "the last record was undone";

  worker.stopAfterReports = -1;
  worker.stop = false;
  // A fresh engine installs into C:\Other, which it creates, and the stop is set before rolling
  // back. The rollback ignores it, removes the file and the folder, and succeeds.
  TNativeEngine fresh(vars, machine, user, surroundings);
  fresh.SetScript({"0000AAAA", "NEWHEADER", "prog\\app.exe", ""}, 0);
  NativeRun install(fresh, worker, "Install Files");
  install.Execute({"Install Files", 0,
                   ToCommaText({"0000AAAA", "C:\\Other", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE"}),
                   "Win32"});
  worker.stop = true;
  NativeRun rollback(fresh, worker, "ROLLBACK");
  rollback.Execute();
  EXPECT_EQ(fresh.runResult, 1);
  EXPECT_FALSE(machine.FileExists("C:\\Other\\app.exe"));
  EXPECT_FALSE(machine.FolderExists("C:\\Other"));
}

TEST_F(UndoRunTest, WhatIsAlreadyGoneCountsAsUndone) {
  InstallProduct();
  engine.DiscardBackups();
  // Each of these is removed or emptied by hand first. A missing file, value, service, shortcut or
  // INI entry counts as undone, so no error prompt appears even under ABORT. The folder and key
  // left empty are then removed as well.
  machine.files.erase(FakeMachine::K("C:\\Program Files\\App\\app.exe"));
  machine.DeleteValue(RegRoot::LocalMachine, "SOFTWARE\\Vendor\\App\\Settings", "Folder", RegView::Bits32);
  machine.ServiceDelete("AppSvc");
  machine.links.clear();
  machine.files.erase(FakeMachine::K("C:\\Menu\\Vendor\\App.lnk"));
  machine.WriteIni("C:\\Windows\\win.ini", "Apps", "List", "");
  vars.Put("NATIVE_ERROR", "ABORT");
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_TRUE(user.errors.empty());
  EXPECT_FALSE(machine.FolderExists("C:\\Program Files\\App")) << State(machine);
  EXPECT_FALSE(machine.KeyExists(RegRoot::LocalMachine, "SOFTWARE\\Vendor", RegView::Bits32));
}

TEST_F(UndoRunTest, UndoingARegistryWriteRemovesTheKeysItCreatedWhileTheyAreEmpty) {
  // Root 1 is CurrentUser. The write records the keys it creates on the way to Software\A\B\C.
  RunOperation("Write Registry", {"FALSE", "1", "Software\\A\\B\\C", "V", "1", "STRING"});
  // A value of someone else's written into Software\A after the install. The undo removes C and B,
  // which are empty, but keeps A and Software above it.
  machine.WriteValue(RegRoot::CurrentUser, "Software\\A", "Other", StringValue("keep"), RegView::Bits32);
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_FALSE(machine.KeyExists(RegRoot::CurrentUser, "Software\\A\\B", RegView::Bits32));
  EXPECT_TRUE(machine.KeyExists(RegRoot::CurrentUser, "Software\\A", RegView::Bits32)) << "it holds a value of another";
  EXPECT_TRUE(machine.KeyExists(RegRoot::CurrentUser, "Software", RegView::Bits32));
}

TEST_F(UndoRunTest, SharedFilesGoWhenTheLastUserGoes) {
  struct Case {
    uint32_t countBefore;  // 0: no count
    bool stays;
    uint32_t countAfter;
  };
  // Count 2: the install raises it to 3 and the uninstall lowers it back to 2, leaving the file.
  // No count: the install creates count 1 and the uninstall removes both file and value.
  for (const Case& c : {Case{2, true, 2}, Case{0, false, 0}}) {
    // Clearing the registry also drops the fixture's empty kSharedDlls key, so the no-count case
    // starts without it.
    machine.registry.clear();
    machine.files.erase(FakeMachine::K("C:\\Program Files\\App\\shared.dll"));
    if (c.countBefore) {
      machine.AddFile("C:\\Program Files\\App\\shared.dll", "dll", FileVersion{1, 0, 0, 0}, 5);
      machine.WriteValue(RegRoot::LocalMachine, kSharedDlls, "C:\\Program Files\\App\\shared.dll", DwordValue(c.countBefore),
                         RegView::Bits32);
    }
    TNativeEngine product(vars, machine, user, surroundings);
    product.SetScript({"0000BBBB", "NEWHEADER", "prog\\shared.dll", ""}, 0);
    NativeRun install(product, worker, "Install Files");
    install.Execute({"Install Files", 0,
                     ToCommaText({"0000BBBB", "C:\\Program Files\\App", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE",
                                  "TRUE", "FALSE", "FALSE"}),
                     "Win32"});
    product.DiscardBackups();
    auto count = machine.Value(RegRoot::LocalMachine, kSharedDlls, "C:\\Program Files\\App\\shared.dll");
    ASSERT_TRUE(count);
    EXPECT_EQ(*ValueDword(*count), c.countBefore ? c.countBefore + 1 : 1);
    NativeRun uninstall(product, worker, "UNINSTALL");
    uninstall.Execute();
    EXPECT_EQ(machine.FileExists("C:\\Program Files\\App\\shared.dll"), c.stays) << c.countBefore;
    count = machine.Value(RegRoot::LocalMachine, kSharedDlls, "C:\\Program Files\\App\\shared.dll");
    EXPECT_EQ(count ? *ValueDword(*count) : 0u, c.countAfter) << c.countBefore;
    // The logs are erased so the next case's uninstall sees only its own records.
    for (std::string_view suffix : kNativeLogSuffixes) machine.files.erase(FakeMachine::K(kLogBase + std::string(suffix)));
  }
}

TEST_F(UndoRunTest, ARunningServiceIsStoppedBeforeItIsDeleted) {
  InstallProduct();
  machine.ServiceStart("AppSvc", "");
  // A started service that ignores stop requests. The uninstall waits with pauses, more than 10
  // and at most 120, then deletes it anyway.
  machine.serviceIgnoresStop = true;
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_TRUE(machine.services.empty());
  EXPECT_GT(machine.pauses, 10) << "it waited for the service";
  EXPECT_LE(machine.pauses, 120) << "for a bounded time";

  machine.pauses = 0;
  machine.serviceIgnoresStop = false;
  // With the logs cleared, a service that stops when asked is installed and started again. The
  // uninstall stops and deletes it with no pause, and svc.exe is removed after it.
  for (std::string_view suffix : kNativeLogSuffixes) machine.files.erase(FakeMachine::K(kLogBase + std::string(suffix)));
  TNativeEngine again(vars, machine, user, surroundings);
  again.SetScript({"0000CCCC", "NEWHEADER", "prog\\svc.exe", ""}, 0);
  NativeRun install(again, worker, "Install Service");
  install.Execute({"Install Service", 0,
                   ToCommaText({"0000CCCC", "AppSvc", "App Service", "", "", "", "C:\\Program Files\\App", "0", "FALSE",
                                "1", "1", "", "", ""}),
                   "Win32"});
  machine.ServiceStart("AppSvc", "");
  NativeRun uninstall(again, worker, "UNINSTALL");
  uninstall.Execute();
  EXPECT_TRUE(machine.services.empty());
  EXPECT_FALSE(machine.FileExists("C:\\Program Files\\App\\svc.exe")) << "its program goes after it stopped";
  EXPECT_EQ(machine.pauses, 0);
}

TEST_F(UndoRunTest, FilesInUseGoAtTheNextRestartAndWaitingReplacementsAreWithdrawn) {
  InstallProduct(false);
  engine.DiscardBackups();
  // app.exe marked as loaded. The uninstall renames it to app.exe.0 and queues that name for
  // deletion at restart, shown by an empty target.
  machine.files[FakeMachine::K("C:\\Program Files\\App\\app.exe")].loaded = true;
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_TRUE(machine.FileExists("C:\\Program Files\\App\\app.exe.0"));
  EXPECT_EQ(machine.restartMoves,
            (std::vector<std::pair<std::string, std::string>>{{"C:\\Program Files\\App\\app.exe.0", ""}}));

  // A locked target whose new file waits in a placeholder: the rollback takes
  // the replacement back and leaves the locked file alone.
  machine.files.clear();
  machine.restartMoves.clear();
  machine.AddFile("D:\\Setup\\data\\prog\\app.exe", "exe v2", FileVersion{2, 0, 0, 0}, 5);
  machine.AddFile("C:\\Program Files\\App\\app.exe", "exe v1", FileVersion{1, 0, 0, 0}, 1);
  // A locked target: the install cannot replace it, so it queues one restart move and sets
  // fresh.restart. The rollback withdraws that move and its waiting file, leaving the locked v1,
  // so the state matches before.
  machine.files[FakeMachine::K("C:\\Program Files\\App\\app.exe")].locked = true;
  std::string before = State(machine);
  TNativeEngine fresh(vars, machine, user, surroundings);
  fresh.SetScript({"0000AAAA", "NEWHEADER", "prog\\app.exe", ""}, 0);
  NativeRun install(fresh, worker, "Install Files");
  install.Execute({"Install Files", 0,
                   ToCommaText({"0000AAAA", "C:\\Program Files\\App", "FALSE", "FALSE", "FALSE", "FALSE", "FALSE",
                                "FALSE", "FALSE", "FALSE"}),
                   "Win32"});
  ASSERT_TRUE(fresh.restart);
  ASSERT_EQ(machine.restartMoves.size(), 1u);
  NativeRun rollback(fresh, worker, "ROLLBACK");
  rollback.Execute();
  EXPECT_EQ(fresh.runResult, 1);
  EXPECT_EQ(State(machine), before);
}

TEST_F(UndoRunTest, EnvironmentAndIniListsLoseOnlyWhatTheProductAdded) {
  const char* env = "Environment";
  machine.WriteValue(RegRoot::CurrentUser, env, "P", StringValue("C:\\A"), RegView::Bits32);
  // Last item FALSE writes the user's Environment key, adding ;C:\B after C:\A.
  RunOperation("Set Environment", {"P", ";C:\\B", "0", "1", "TRUE", "FALSE"});
  machine.AddFile("C:\\list.ini", "");
  machine.WriteIni("C:\\list.ini", "S", "K", "a, c");
  RunOperation("Edit INI File", {"C:\\list.ini", "S", "K", "b", "3"});
  // The list as it reads after the edit. The uninstall takes out only b.
  machine.WriteIni("C:\\list.ini", "S", "K", "a, b, c");
  EXPECT_EQ(Undo("UNINSTALL"), 1);
  EXPECT_EQ(ValueText(*machine.Value(RegRoot::CurrentUser, env, "P")), "C:\\A");
  EXPECT_EQ(machine.ReadIni("C:\\list.ini", "S", "K"), "a, c");
  EXPECT_EQ(machine.broadcasts, 2);

  // What the user took out already stays as the user left it.
  for (std::string_view suffix : kNativeLogSuffixes) machine.files.erase(FakeMachine::K(kLogBase + std::string(suffix)));
  TNativeEngine again(vars, machine, user, surroundings);
  NativeRun set(again, worker, "Set Environment");
  set.Execute({"Set Environment", 0, ToCommaText({"P", ";C:\\B", "0", "1", "TRUE", "FALSE"}), "Win32"});
  // The user replaced the whole value after the set, so the added part is no longer in it and the
  // uninstall leaves the user's value as it is.
  machine.WriteValue(RegRoot::CurrentUser, env, "P", StringValue("C:\\Mine"), RegView::Bits32);
  NativeRun uninstall(again, worker, "UNINSTALL");
  uninstall.Execute();
  EXPECT_EQ(ValueText(*machine.Value(RegRoot::CurrentUser, env, "P")), "C:\\Mine");
}

TEST_F(UndoRunTest, TheProgressCountsTheRecordsWeightsDownInARollback) {
  InstallProduct(false);
  // The log is read before the rollback so its total can be compared with the maximum the rollback
  // reports.
  LoadedLog log = ReadUndoLog(machine, kLogBase);
  worker.texts.clear();
  std::string progress = vars.Get("NATIVE_PROGRESS");
  EXPECT_EQ(Undo("ROLLBACK"), 1);
  // The rollback's maximum is the log total and its position counts down to 0. NATIVE_PROGRESS is
  // given back after the run.
  EXPECT_EQ(worker.lastMaximum, log.total);
  EXPECT_EQ(worker.lastPosition, 0);
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), progress) << "given back after the run";
  // The first step is the last record's: the shortcut.
  ASSERT_FALSE(worker.texts.empty());
  EXPECT_EQ(worker.texts[0], "C:\\Menu\\Vendor\\App.lnk");
}

}  // namespace
}  // namespace qm::native::testing
