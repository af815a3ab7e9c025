// Each operation kind against the in-memory machine: what it changes, what it
// records before the change, and what it traces.
#include "native/kinds/kinds.h"
#include "native/registry_data.h"
#include "native_fixture.h"
#include "script/trace_log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace qm::native::testing {
namespace {

// The fixture for single operations. Overwrite is ALWAYS. The hook snapshots Logged() at every
// change, so a test can ask which records existed before each change.
class KindsTest : public NativeTest {
 protected:
  KindsTest() {
    vars.Put("NATIVE_OVERWRITE", "ALWAYS");
    // The write-ahead rule, checked at every change: its record is on disk.
    machine.beforeChange = [this](const std::string& what) {
      // Changes under kCache are left out, so only changes to installed locations are held against
      // the records.
      if (what.find(kCache) == std::string::npos) changes.push_back({what, Logged()});
    };
  }
  // Loads the lines as the engine's script from index 0; CatalogKindsTest uses this for its file
  // groups.
  void SetCatalog(std::vector<std::string> lines) { engine.SetScript(lines, 0); }
  std::string Text(RegRoot root, const std::string& key, const std::string& name) {
    auto v = machine.Value(root, key, name);
    return v ? ValueText(*v) : "<none>";
  }
  struct Change {
    std::string what;
    std::vector<std::string> loggedBefore;
  };
  std::vector<Change> changes;
};

TEST_F(KindsTest, WriteRegistryWritesEachTypeAfterItsRecord) {
  // Arguments as used here: permanent flag, root number (2 reads back under LocalMachine, 1 under
  // CurrentUser), key, name, data, type. The record names the value, then the key and each parent
  // up to its top level.
  EXPECT_EQ(RunOperation("Write Registry", {"FALSE", "2", "SOFTWARE\\Vendor\\App", "Path", "C:\\App\\", "STRING"}), 1);
  EXPECT_EQ(Text(RegRoot::LocalMachine, "SOFTWARE\\Vendor\\App", "Path"), "C:\\App\\");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].loggedBefore, (std::vector<std::string>{
                                         "Delete Registry -2147483646,SOFTWARE\\Vendor\\App,Path,SOFTWARE\\Vendor\\App,"
                                         "SOFTWARE\\Vendor,SOFTWARE"}));
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), "512");

  // Permanent values have no record; a 64-bit mode writes the other view.
  RunOperation("Write Registry", {"TRUE", "1", "Software\\V", "N", "7", "INTEGER"}, "x64");
  EXPECT_EQ(machine.Value(RegRoot::CurrentUser, "Software\\V", "N", RegView::Bits64)->type, reg_type::kDword);
  EXPECT_FALSE(machine.Value(RegRoot::CurrentUser, "Software\\V", "N", RegView::Bits32));
  EXPECT_EQ(Logged().size(), 1u);
}

// "abc" is not an integer, so the second write fails. IGNORE lets the operation still return 1.
TEST_F(KindsTest, AnIgnoredRegistryFailureDropsOnlyItsOwnRecord) {
  vars.Put("NATIVE_ERROR", "IGNORE");
  RunOperation("Write Registry", {"FALSE", "1", "Software\\Good", "A", "1", "STRING"});
  EXPECT_EQ(RunOperation("Write Registry", {"FALSE", "1", "Software\\Bad", "B", "abc", "INTEGER"}), 1);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete Registry -2147483647,Software\\Good,A,Software\\Good,Software"}));
  // A write that records nothing must not take the previous record with it.
  EXPECT_EQ(RunOperation("Write Registry", {"TRUE", "1", "Software\\Bad", "B", "abc", "INTEGER"}), 1);
  EXPECT_EQ(Logged().size(), 1u);
  // Modes that record nothing must not take the previous record with them.
  machine.failWrites["ENVIRONMENT"] = error_code::kAccessDenied;
  RunOperation("Set Environment", {"X", "1", "2", "0", "TRUE", "FALSE"});
  RunOperation("Edit INI File", {"C:\\missing\\a.ini", "s", "k", "v", "4"});
  machine.failWrites.clear();
  machine.AddFolder("C:\\Ini");
  EXPECT_EQ(RunOperation("Edit INI File", {"C:\\Ini\\a.ini", "s", "k", "", "2"}), 1);
  EXPECT_EQ(Logged().size(), 1u);
}

// Two missing levels are created, and the one record lists the deepest folder first, then its
// parent.
TEST_F(KindsTest, CreateFolderRecordsTheFoldersItCreates) {
  machine.AddFolder("C:\\Base");
  EXPECT_EQ(RunOperation("Create Folder", {"C:\\Base\\One\\Two"}), 1);
  EXPECT_TRUE(machine.FolderExists("C:\\Base\\One\\Two"));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete Folder C:\\Base\\One\\Two,C:\\Base\\One"}));
  EXPECT_EQ(RunOperation("Create Folder", {"C:\\Base\\One"}), 1);
  EXPECT_EQ(Logged().size(), 1u) << "an existing folder records nothing";

  machine.AddFile("C:\\Base\\File", "x");
  vars.Put("NATIVE_ERROR", "ABORT");
  // A file sits where a folder is needed, and with ABORT the operation returns 0.
  EXPECT_EQ(RunOperation("Create Folder", {"C:\\Base\\File\\Sub"}), 0) << "a file in the way";
}

// The third argument picks the mode, as the test shows: 0 sets or extends, 1 leaves an existing
// value, 2 deletes. The fourth places the text: 1 appends ";C:\B", 0 prepends "C:\0;". A TRUE
// sixth argument writes the LocalMachine Session Manager key. The five calls give four broadcasts.
TEST_F(KindsTest, SetEnvironmentExtendsReplacesAndDeletes) {
  const char* key = "Environment";
  machine.WriteValue(RegRoot::CurrentUser, key, "P", StringValue("C:\\A", reg_type::kExpandString), RegView::Bits32);
  RunOperation("Set Environment", {"P", ";C:\\B", "0", "1", "TRUE", "FALSE"});
  EXPECT_EQ(Text(RegRoot::CurrentUser, key, "P"), "C:\\A;C:\\B");
  EXPECT_EQ(machine.Value(RegRoot::CurrentUser, key, "P")->type, reg_type::kExpandString) << "keeps its type";
  RunOperation("Set Environment", {"P", "C:\\0;", "0", "0", "FALSE", "FALSE"});
  EXPECT_EQ(Text(RegRoot::CurrentUser, key, "P"), "C:\\0;C:\\A;C:\\B");
  RunOperation("Set Environment", {"P", "never", "1", "2", "TRUE", "FALSE"});
  EXPECT_EQ(Text(RegRoot::CurrentUser, key, "P"), "C:\\0;C:\\A;C:\\B") << "mode 1 leaves an existing value";
  RunOperation("Set Environment", {"NEW", "v", "0", "2", "TRUE", "TRUE"});
  EXPECT_EQ(Text(RegRoot::LocalMachine, "System\\CurrentControlSet\\Control\\Session Manager\\Environment", "NEW"), "v");
  RunOperation("Set Environment", {"P", "", "2", "0", "TRUE", "FALSE"});
  EXPECT_FALSE(machine.Value(RegRoot::CurrentUser, key, "P"));
  // The value each recorded change replaced or deleted is kept for a rollback.
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "Restore Registry -2147483647,Environment,P,2,433A5C4100",
                          "Delete Environment -2147483647,Environment,P,;C:\\B,2,FALSE",
                          "Delete Environment -2147483646,\"System\\CurrentControlSet\\Control\\Session Manager\\"
                          "Environment\",NEW,v,1,TRUE",
                          "Restore Registry -2147483647,Environment,P,2,433A5C303B433A5C413B433A5C4200"}));
  EXPECT_EQ(machine.broadcasts, 4);
}

// Traced list: mode 0 sets "a". Mode 3 puts "b", then "c", in front, giving "c, b, a". Mode 4
// removes "b", leaving "c, a". Mode 1 keeps that. Removing "a" and then "c" empties the key, which
// is deleted.
TEST_F(KindsTest, EditIniFileModes) {
  machine.AddFolder("C:\\App");
  std::string file = "C:\\App\\app.ini";
  auto edit = [&](const std::string& value, const std::string& mode) {
    return RunOperation("Edit INI File", {file, "Main", "List", value, mode});
  };
  edit("a", "0");
  edit("b", "3");
  edit("c", "3");
  EXPECT_EQ(machine.ReadIni(file, "Main", "List"), "c, b, a");
  edit("b", "4");
  EXPECT_EQ(machine.ReadIni(file, "Main", "List"), "c, a");
  edit("x", "1");
  EXPECT_EQ(machine.ReadIni(file, "Main", "List"), "c, a") << "mode 1 keeps a value";
  edit("a", "4");
  edit("c", "4");
  EXPECT_EQ(machine.ReadIni(file, "Main", "List"), "");
  EXPECT_EQ(machine.ini.count(FakeMachine::K(file + "|Main|List")), 0u) << "the emptied key is deleted";
  // The file the first edit created goes with the entries; the value each edit
  // replaced is kept for a rollback.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete File C:\\App\\app.ini",
                                                "Remove INI Entry C:\\App\\app.ini,Main,List,\"\"",
                                                "Restore INI Entry C:\\App\\app.ini,Main,List,a",
                                                "Remove INI Entry C:\\App\\app.ini,Main,List,b",
                                                "Restore INI Entry C:\\App\\app.ini,Main,List,\"b, a\"",
                                                "Remove INI Entry C:\\App\\app.ini,Main,List,c",
                                                "Restore INI Entry C:\\App\\app.ini,Main,List,\"c, b, a\"",
                                                "Restore INI Entry C:\\App\\app.ini,Main,List,\"c, a\"",
                                                "Restore INI Entry C:\\App\\app.ini,Main,List,c"}));
}

// The missing Vendor folder is created and recorded before the link. The working folder comes back
// with a trailing backslash. The arguments "2" and "1" come back as icon index 2 and show command
// 3.
TEST_F(KindsTest, CreateShortcutMakesItsFolderAndLink) {
  machine.AddFolder("C:\\Menu");
  EXPECT_EQ(RunOperation("Create Shortcut", {"App", "The app", "C:\\Menu\\Vendor", "C:\\App\\app.exe", "-x",
                                             "C:\\App", "C:\\App\\app.ico", "2", "1"}),
            1);
  const ShortcutSpec& link = machine.links.at(FakeMachine::K("C:\\Menu\\Vendor\\App.lnk"));
  EXPECT_EQ(link.target, "C:\\App\\app.exe");
  EXPECT_EQ(link.workingFolder, "C:\\App\\");
  EXPECT_EQ(link.showCommand, 3);
  EXPECT_EQ(link.iconIndex, 2);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Delete Folder C:\\Menu\\Vendor",
                                                "Delete File C:\\Menu\\Vendor\\App.lnk"}));
  // The failing create is answered No. The operation still returns 1, the prompt gives the
  // failure, the link path and the retry question, and no record is added.
  machine.shortcutFailure = "Class not registered";
  user.answers = {Choice::No};
  EXPECT_EQ(RunOperation("Create Shortcut", {"B", "", "C:\\Menu", "C:\\b.exe", "", "", "", "x", "9"}), 1);
  EXPECT_EQ(user.errors[0], "Class not registered\r\rC:\\Menu\\B.lnk\r\rWould you like to try again?");
  EXPECT_EQ(Logged().size(), 2u);
}

// Each verb is a comma list: name, command, then optional DDE message, application and topic. The
// ".vdoc,.vdx" extensions each point at the class. The nine records stand for the keys and values
// written. 5120 is ten times the 512 that one Write Registry adds above.
TEST_F(KindsTest, CreateFileTypeWritesEveryKeyWithItsOwnRecord) {
  std::string verbs = ToCommaText({ToCommaText({"open", "\"%1\""}), ToCommaText({"print", "/p \"%1\"", "msg", "app", "topic"})});
  EXPECT_EQ(RunOperation("Create File Type",
                         {"Vendor.Doc", "C:\\App\\app.exe", "Vendor document", "C:\\App\\app.exe", "1", ".vdoc,.vdx", verbs}),
            1);
  EXPECT_EQ(Text(RegRoot::ClassesRoot, "Vendor.Doc", ""), "Vendor document");
  EXPECT_EQ(Text(RegRoot::ClassesRoot, "Vendor.Doc\\DefaultIcon", ""), "C:\\App\\app.exe,1");
  EXPECT_EQ(Text(RegRoot::ClassesRoot, ".vdx", ""), "Vendor.Doc");
  EXPECT_EQ(Text(RegRoot::ClassesRoot, "Vendor.Doc\\Shell\\open\\Command", ""), "\"C:\\App\\app.exe\" \"%1\"");
  EXPECT_EQ(Text(RegRoot::ClassesRoot, "Vendor.Doc\\Shell\\print\\ddeexec\\topic", ""), "topic");
  EXPECT_EQ(Logged().size(), 9u);
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), "5120") << "nested writes add nothing";
}

// The service starts at the fake's state 1, and action 0 leaves it in state 4. A missing service
// under IGNORE returns 1 with no record.
TEST_F(KindsTest, ControlServiceActionsWrapAroundThree) {
  FakeMachine::Service service;
  service.config.name = "svc";
  machine.services["SVC"] = service;
  RunOperation("Control Service", {"svc", "", "0", "TRUE"});
  EXPECT_EQ(machine.ServiceState("svc"), 4u);
  RunOperation("Control Service", {"svc", "", "5", "FALSE"});  // 5 mod 3: stop and delete
  EXPECT_TRUE(machine.services.empty());
  vars.Put("NATIVE_ERROR", "IGNORE");
  EXPECT_EQ(RunOperation("Control Service", {"gone", "", "0", "FALSE"}), 1);
  EXPECT_TRUE(Logged().empty());
}

// The mask matches "b.LOG" regardless of case. The read-only "a.log" is deleted too, and the file
// in Sub is not reached.
TEST_F(KindsTest, DeleteFilesMatchesOneFolder) {
  machine.AddFile("C:\\T\\a.log", "1");
  machine.AddFile("C:\\T\\b.LOG", "2");
  machine.AddFile("C:\\T\\c.txt", "3");
  machine.AddFile("C:\\T\\Sub\\d.log", "4");
  machine.File("C:\\T\\a.log")->attributes = file_attr::kReadOnly;
  RunOperation("Delete Files", {"C:\\T", "*.log"});
  EXPECT_FALSE(machine.FileExists("C:\\T\\a.log"));
  EXPECT_FALSE(machine.FileExists("C:\\T\\b.LOG"));
  EXPECT_TRUE(machine.FileExists("C:\\T\\c.txt"));
  EXPECT_TRUE(machine.FileExists("C:\\T\\Sub\\d.log"));
}

// Arguments: source folder, mask, target, copy flag (TRUE keeps the source), recurse flag, new
// name. With a mask, the tree is copied and "renamed.txt" is ignored. A single name with both
// flags FALSE is moved and takes the new name.
TEST_F(KindsTest, CopyMoveLocalFilesKeepsTheTreeAndIgnoresANewNameForAMask) {
  machine.AddFile("C:\\From\\a.txt", "a");
  machine.AddFile("C:\\From\\Sub\\b.txt", "b");
  RunOperation("Copy/Move Local Files", {"C:\\From", "*.txt", "C:\\To", "TRUE", "TRUE", "renamed.txt"});
  EXPECT_EQ(machine.Content("C:\\To\\a.txt"), "a");
  EXPECT_EQ(machine.Content("C:\\To\\Sub\\b.txt"), "b");
  EXPECT_TRUE(machine.FileExists("C:\\From\\a.txt"));
  RunOperation("Copy/Move Local Files", {"C:\\From", "a.txt", "C:\\Moved", "FALSE", "FALSE", "new.txt"});
  EXPECT_EQ(machine.Content("C:\\Moved\\new.txt"), "a");
  EXPECT_FALSE(machine.FileExists("C:\\From\\a.txt"));
}

// The catalog is groups: a header, "NEWHEADER", then pairs of a source path under D:\Setup\data
// and a second field. The second field is a subfolder ("Docs"), an assembly name, or a setup file
// beside a driver.
class CatalogKindsTest : public KindsTest {
 protected:
  CatalogKindsTest() {
    machine.AddFile("D:\\Setup\\data\\prog\\app.exe", "exe", FileVersion{1, 0, 0, 0}, 1);
    machine.AddFile("D:\\Setup\\data\\prog\\lib.dll", "dll", FileVersion{1, 0, 0, 0}, 1);
    machine.AddFile("D:\\Setup\\data\\prog\\readme.txt", "text", std::nullopt, 1);
    machine.AddFolder("C:\\Program Files");
    SetCatalog({"0000AAAA", "NEWHEADER", "prog\\app.exe", "", "prog\\lib.dll", "", "prog\\readme.txt", "Docs",
                "0000BBBB", "NEWHEADER", "prog\\lib.dll", "Lib.Assembly", "0000CCCC", "NEWHEADER",
                "prog\\app.exe", "", "0000DDDD", "NEWHEADER", "prog\\lib.dll", "setup.dll"});
  }
  // Puts the group header and the target folder in front of the comma-separated flags. By default
  // there are nine FALSE flags.
  std::vector<std::string> Files(std::string header, std::string flags = "FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE") {
    std::vector<std::string> items = FromCommaText(flags);
    items.insert(items.begin(), {header, "C:\\Program Files\\App"});
    return items;
  }
};

// Progress 10 is the bytes of "exe", "dll" and "text" (3 + 3 + 4). The loop takes each change's
// path, the text after its first space, and requires some earlier record to contain it.
TEST_F(CatalogKindsTest, InstallFilesCopiesTheGroupIntoItsSubfolders) {
  EXPECT_EQ(RunOperation("Install Files", Files("0000AAAA")), 1);
  EXPECT_EQ(machine.Content("C:\\Program Files\\App\\app.exe"), "exe");
  EXPECT_EQ(machine.Content("C:\\Program Files\\App\\Docs\\readme.txt"), "text");
  EXPECT_EQ(vars.Get("NATIVE_PROGRESS"), "10") << "bytes";
  for (const Change& change : changes) {
    // A change to a file below the target comes after a record that names it.
    std::string path = change.what.substr(change.what.find(' ') + 1);
    bool recorded = false;
    for (const std::string& line : change.loggedBefore) recorded = recorded || line.find(path) != std::string::npos;
    EXPECT_TRUE(recorded) << change.what;
  }
  EXPECT_EQ(RunOperation("Install Files", Files("99999999")), 1) << "no group: nothing to do";
}

// With flags one, five and six set, app.exe becomes read-only and is started with /regserver, and
// lib.dll is registered. The existing version 0.9 lib.dll is replaced, its SharedDlls count
// reaches 2, and it gets an unshare record in place of a delete record.
TEST_F(CatalogKindsTest, InstallFilesOptions) {
  machine.AddFile("C:\\Program Files\\App\\lib.dll", "old", FileVersion{0, 9, 0, 0}, 1);
  RunOperation("Install Files", Files("0000AAAA", "TRUE,FALSE,FALSE,FALSE,TRUE,TRUE,FALSE,FALSE"));
  EXPECT_EQ(machine.File("C:\\Program Files\\App\\app.exe")->attributes, file_attr::kReadOnly);
  EXPECT_EQ(machine.started, (std::vector<std::string>{"\"C:\\Program Files\\App\\app.exe\" /regserver"}));
  EXPECT_EQ(machine.registrations.size(), 2u);
  EXPECT_EQ(machine.registrations[0], "C:\\Program Files\\App\\lib.dll|\"C:\\Program Files\\App\\lib.dll\" /s");
  auto count = machine.Value(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
                             "C:\\Program Files\\App\\lib.dll");
  ASSERT_TRUE(count);
  EXPECT_EQ(ValueDword(*count), 2u) << "shared over an existing copy";
  std::vector<std::string> logged = Logged();
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Unshare Self Registering File \"C:\\Program Files\\App\\lib.dll\""),
            logged.end());
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& l) { return l.rfind("Delete File \"C:\\Program Files\\App\\lib.dll\"", 0) == 0; }),
            0) << "a shared file is not deleted by its own record";

  // Only if absent: an existing file is left without asking.
  vars.Put("NATIVE_OVERWRITE", "PROMPT");
  machine.File("C:\\Program Files\\App\\app.exe")->content = "mine";
  // The eighth flag installs only if absent. Under PROMPT, the edited app.exe stays and no
  // overwrite question is asked.
  RunOperation("Install Files", Files("0000AAAA", "FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,TRUE"));
  EXPECT_EQ(machine.Content("C:\\Program Files\\App\\app.exe"), "mine");
  EXPECT_TRUE(user.overwrites.empty());
}

// lib.dll is removed from the source. With the fourth flag set, the No answer stops the group and
// returns 0, so readme.txt, which comes later in the group, is never copied.
TEST_F(CatalogKindsTest, AMissingSourceIsNamedAndStopOnSkipStops) {
  machine.files.erase(FakeMachine::K("D:\\Setup\\data\\prog\\lib.dll"));
  user.answers = {Choice::No};
  EXPECT_EQ(RunOperation("Install Files", Files("0000AAAA", "FALSE,FALSE,FALSE,TRUE,FALSE,FALSE,FALSE,FALSE")), 0);
  ASSERT_EQ(user.errors.size(), 1u);
  EXPECT_NE(user.errors[0].find("missing from the setup: D:\\Setup\\data\\prog\\lib.dll"), std::string::npos);
  EXPECT_FALSE(machine.FileExists("C:\\Program Files\\App\\readme.txt")) << "stopped at the failure";
}

// The trace goes to a temporary file. The binary path is the group's app.exe, quoted, plus
// "-service". The "[~]" separators become NULs with a double NUL at the end (13 bytes). The
// password reaches the machine but is searched for, and not found, in all four logs and in the
// UTF-16LE trace.
TEST_F(CatalogKindsTest, InstallServiceKeepsItsPasswordOutOfLogsAndTrace) {
  std::string trace = "/tmp/qm-native-service-trace.txt";
  Trace().SetFile(trace);
  EXPECT_EQ(RunOperation("Install Service",
                         {"0000CCCC", "AppSvc", "App Service", "Runs the app", "", "Dep1[~]+Group", "C:\\Program Files\\App",
                          "0", "FALSE", "0", "1", ".\\svcuser", "s3cret-pw", "-service"}),
            1);
  Trace().SetFile("");
  const ServiceConfig& svc = machine.services.at("APPSVC").config;
  EXPECT_EQ(svc.binaryPath, "\"C:\\Program Files\\App\\app.exe\" -service");
  EXPECT_EQ(svc.startType, 2u);
  EXPECT_EQ(svc.type, 16u);
  EXPECT_EQ(svc.dependencies, std::string("Dep1\0+Group\0\0", 13));
  EXPECT_EQ(svc.password, "s3cret-pw");
  EXPECT_EQ(Text(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\AppSvc", "Description"), "Runs the app");
  for (int file = 0; file < 4; ++file)
    EXPECT_EQ(machine.Content(kLogBase + std::string(kNativeLogSuffixes[file])).find("s3cret"), std::string::npos);
  std::ifstream in(trace, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty());
  std::string wide;  // the trace is UTF-16LE
  for (char c : std::string("s3cret")) wide += std::string(1, c) + '\0';
  EXPECT_EQ(text.find(wide), std::string::npos);
  EXPECT_NE(text.find(std::string("A\0p\0p\0S\0v\0c\0", 12)), std::string::npos) << "the service is traced";
  std::remove(trace.c_str());
}

// An existing UsageCount of 2 becomes 3. Driver and Setup point at the group's lib.dll and its
// named setup.dll in the target folder, and each CRLF attribute line becomes a value.
TEST_F(CatalogKindsTest, InstallOdbcDriverCountsItsUsers) {
  const std::string key = "SOFTWARE\\ODBC\\ODBCINST.INI\\Vendor Driver";
  machine.WriteValue(RegRoot::LocalMachine, key, "UsageCount", DwordValue(2), RegView::Bits32);
  EXPECT_EQ(RunOperation("Install ODBC Driver", {"0000DDDD", "Vendor Driver", "C:\\Program Files\\App",
                                                 "APILevel=1\r\nSQLLevel=0"}),
            1);
  EXPECT_EQ(ValueDword(*machine.Value(RegRoot::LocalMachine, key, "UsageCount")), 3u);
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "Driver"), "C:\\Program Files\\App\\lib.dll");
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "Setup"), "C:\\Program Files\\App\\setup.dll");
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "SQLLevel"), "0");
  EXPECT_EQ(Text(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers", "Vendor Driver"), "Installed");
  std::vector<std::string> logged = Logged();
  EXPECT_EQ(logged.back(), "Delete ODBC Driver \"Vendor Driver\",\"C:\\Program Files\\App\\lib.dll\",\"C:\\Program Files\\App\\setup.dll\"");
}

// The request is 4 with the driver, and the attributes become "DSN=Sales" plus each CRLF line,
// each ended by a NUL, with a final NUL. A failing second DSN adds no record. The assembly cache's
// failure is answered No and still returns 1. With the third argument FALSE, lib.dll is copied
// into the folder.
TEST_F(CatalogKindsTest, OdbcDataSourcesAndAssemblies) {
  RunOperation("Create ODBC DSN", {"Sales", "Vendor Driver", "TRUE", "Server=db\r\nPort=1"});
  const std::string nul(1, '\0');
  EXPECT_EQ(machine.dataSources,
            (std::vector<std::string>{"4|Vendor Driver|DSN=Sales" + nul + "Server=db" + nul + "Port=1" + nul + nul}));
  machine.odbcSucceeds = false;
  RunOperation("Create ODBC DSN", {"Other", "Vendor Driver", "FALSE", ""});
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Remove ODBC DSN Sales,\"Vendor Driver\",TRUE"}));

  user.answers = {Choice::No};
  EXPECT_EQ(RunOperation("Install Assembly", {"0000BBBB", "C:\\Program Files\\App", "TRUE"}), 1);
  ASSERT_EQ(user.errors.size(), 1u) << "the assembly cache's failure is told, not hidden";
  EXPECT_EQ(user.errors[0], "no assembly cache\r\rlib.dll\r\rWould you like to try again?");
  RunOperation("Install Assembly", {"0000BBBB", "C:\\Program Files\\App", "FALSE"});
  EXPECT_EQ(machine.Content("C:\\Program Files\\App\\lib.dll"), "dll");
}

}  // namespace
}  // namespace qm::native::testing
