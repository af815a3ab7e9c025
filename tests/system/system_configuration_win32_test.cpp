// The configuration commands' system side under Wine: what Wine keeps for real
// (registry access lists, type libraries, self-registering libraries, programs and
// their exit codes, msi.dll databases) is checked by reading it back; what it lacks
// (the .NET tools and Fusion) is stood in for by small programs and libraries of
// the tests, planted where the commands look for them.
#include <windows.h>
#include <aclapi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "script/text.h"
#include "system/access_control.h"
#include "system/account_service_win32.h"
#include "system/assembly_cache_win32.h"
#include "system/dotnet_platform_win32.h"
#include "system/library_registrar_win32.h"
#include "system/package_assemblies_win32.h"
#include "system/removal_tool_config.h"
#include "system/security_service_win32.h"
#include "system/share_service_win32.h"
#include "system/tool_runner_win32.h"
#include "system_command_test_support.h"
#include "win32/files.h"
#include "win32/fresh_folder.h"

namespace qm {
namespace {

// Returns the folder of the running test program, where the helper programs, libraries and type
// library sit, ready to be copied into test folders.
std::string BinFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return ExtractFileDir(path);
}

// A folder of its own for each test (the name holds a blank, as program folders
// do), removed afterwards.
class TempFolder {
 public:
  // Each instance gets a new folder under the temporary path, named from the prefix and a number
  // (see FreshFolderTest below). The destructor deletes the folder with its contents.
  TempFolder() {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    path_ = *win32::CreateFreshFolder(temp, "qm system test ");
  }
  ~TempFolder() { win32::DeleteTree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A missing or unreadable file reads as empty text, so comparisons against expected text fail
// plainly.
std::string ReadText(const std::string& path) {
  std::optional<std::string> text = win32::ReadWholeFile(path);
  return text ? *text : std::string();
}

void Copy(const std::string& from, const std::string& to) {
  // The destination folder is created first, and FALSE lets CopyFileA overwrite an existing file.
  // The ASSERT returns from this helper only, so the calling test continues after a failed copy.
  win32::ForceDirectories(ExtractFileDir(to));
  ASSERT_TRUE(::CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
}

// Wine has a Fusion.dll of its own, which it loads in place of a library of that
// name anywhere unless told to prefer the file; the tests' stand-in needs that.
// (Windows has no such key and ignores it.)
class PreferPlantedFusion {
 public:
  // Sets the Wine override for fusion under the current user's key. The size counts the
  // terminating zero, as REG_SZ data needs.
  PreferPlantedFusion() {
    key_.Create(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", KEY_SET_VALUE);
    static const char kNative[] = "native,builtin";
    ::RegSetValueExA(key_.get(), "fusion", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNative), sizeof kNative);
  }
  // Only the value is removed on destruction; the DllOverrides key itself stays.
  ~PreferPlantedFusion() { ::RegDeleteValueA(key_.get(), "fusion"); }

 private:
  win32::RegKey key_;
};

// A key that exists but denies reading also counts as missing here.
bool KeyExists(HKEY root, const std::string& path) {
  win32::RegKey key;
  return key.Open(root, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------
// Access lists of registry keys, which Wine stores and returns faithfully.

class RegistryAclTest : public testing::SystemCommandTest {
 protected:
  void SetUp() override {
    // The tick count makes the key name differ between runs, so a key left behind by an earlier
    // run is not reused.
    key_ = "Software\\QuillmereTest\\Acl" + std::to_string(::GetTickCount());
    win32::RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, key_.c_str(), KEY_ALL_ACCESS), ERROR_SUCCESS);
    // Only the access control command is registered, over the real security service held by the
    // fixture.
    registerCommands = [this](CommandTable& table) { RegisterAccessControlCommand(table, service_); };
  }
  // A null list removes every restriction, so RegDeleteKeyA can open the key whatever list a test
  // left, including an empty one.
  void TearDown() override {
    // An empty list locks everyone out of the key; its owner may still reset it.
    ::SetNamedSecurityInfoA(const_cast<char*>(Name().c_str()), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
  }
  std::string Name() const { return "CURRENT_USER\\" + key_; }
  // A failed read is recorded as a test failure and returns an empty list, so the callers can go
  // on checking.
  AccessList ReadBack() {
    std::optional<AccessList> list = service_.ReadList(SecurityObjectKind::RegistryKey, Name());
    EXPECT_TRUE(list);
    return list ? *list : AccessList();
  }
  // "Set Access Control" on the key written as a script would: HKCU\...
  void SetAccess(std::initializer_list<size_t> flags, const char* account = "") {
    // There are sixteen parameters, all FALSE by default. Parameter 1 names the key and parameter
    // 6 the account, and each listed number k sets parameter k, at index k-1, to TRUE.
    std::vector<std::string> p(16, "FALSE");
    p[0] = "HKCU\\" + key_;
    p[5] = account;
    for (size_t k : flags) p[k - 1] = "TRUE";
    RunScript({{"Set Access Control", p}});
  }
  // Each stored entry is decoded into its fields, in list order.
  std::vector<AceFields> Entries() {
    std::vector<AceFields> entries;
    for (const AceBytes& entry : ReadBack().entries) entries.push_back(ReadAce(entry));
    return entries;
  }

  Win32SecurityService service_;
  std::string key_;
};

TEST_F(RegistryAclTest, GrantReplacesTheTrusteesEntries) {
  // The list as it was on creation, kept to compare entry counts afterwards.
  AccessList before = ReadBack();
  ASSERT_TRUE(before.present);
  // With no account given, the entry these flags produce is found under S-1-1-0.
  SetAccess({2, 7, 8, 9, 14});
  std::vector<AceFields> entries = Entries();
  ASSERT_FALSE(entries.empty());
  auto everyone = std::find_if(entries.begin(), entries.end(),
                               [](const AceFields& e) { return SidText(e.sid) == "S-1-1-0"; });
  ASSERT_NE(everyone, entries.end());
  EXPECT_EQ(everyone->mask, 0x001F01FFu);
  // One entry carries both the object and the container inherit flags.
  EXPECT_EQ(everyone->flags, kObjectInheritAce | kContainerInheritAce);
  int count = 0;
  for (const AceFields& e : entries) count += SidText(e.sid) == "S-1-1-0";
  EXPECT_EQ(count, 1) << "both levels leave one entry";
  // The created key had no S-1-1-0 entry, so granting one grows the list by exactly one and leaves
  // the others alone.
  EXPECT_EQ(entries.size(), before.entries.size() + 1) << "the other trustees' entries stay";

  // The Users group by its identifier: its entry from the key's creation is replaced too.
  SetAccess({5, 7, 9, 14}, "S-1-5-32-545");
  // Counted again for the Users group: there is one entry, and it carries the new mask.
  count = 0;
  for (const AceFields& e : Entries()) {
    if (SidText(e.sid) != "S-1-5-32-545") continue;
    ++count;
    EXPECT_EQ(e.mask, 0x001200A9u);
  }
  EXPECT_EQ(count, 1);
}

TEST_F(RegistryAclTest, CurrentUserAndNamedAccounts) {
  // The process user's identifier, compared below with the identifiers of the entries.
  std::optional<SidBytes> user = ProcessUserSid();
  ASSERT_TRUE(user);
  // These flags with the account "Administrators" must give full-mask entries for both the process
  // user and the Administrators group, S-1-5-32-544.
  SetAccess({3, 5, 8, 9, 14}, "Administrators");
  bool userFound = false, adminsFound = false;
  for (const AceFields& e : Entries()) {
    // Each match overwrites the result, so the last entry for an identifier decides.
    if (e.sid == *user) userFound = e.mask == 0x001F01FFu;
    if (SidText(e.sid) == "S-1-5-32-544") adminsFound = e.mask == 0x001F01FFu;
  }
  EXPECT_TRUE(userFound);
  EXPECT_TRUE(adminsFound) << "the account name was looked up";
}

TEST_F(RegistryAclTest, NullAndEmptyListsWhenAsked) {
  // Flag 11 asks for no list and flag 10 for an empty one, as the two reads show.
  SetAccess({11, 14});
  EXPECT_FALSE(ReadBack().present) << "no list: unrestricted access";
  SetAccess({10, 14});
  AccessList empty = ReadBack();
  EXPECT_TRUE(empty.present);
  EXPECT_TRUE(empty.entries.empty()) << "an empty list lets nobody in";
}

TEST(SecurityServiceWin32Test, MissingObjectsCannotBeOpened) {
  Win32SecurityService service;
  // A missing key, a missing file and an unknown account each yield an empty result, while the
  // built-in trustee resolves to S-1-1-0.
  EXPECT_FALSE(service.ReadList(SecurityObjectKind::RegistryKey, "CURRENT_USER\\Software\\QuillmereTest\\Nothing"));
  EXPECT_FALSE(service.ReadList(SecurityObjectKind::File, "C:\\no such folder\\nor file"));
  EXPECT_FALSE(service.Resolve({Trustee::Kind::AccountName, "no such account 4711"}));
  EXPECT_EQ(SidText(*service.Resolve(EveryoneTrustee(true))), "S-1-1-0");
}

// ---------------------------------------------------------------------------------
// Accounts and shares: Wine answers, but keeps nothing; the calls must not fail.

TEST(AccountServiceWin32Test, BuiltInGroupsAndAccounts) {
  Win32AccountService accounts;
  std::optional<std::string> admins = accounts.LocalAccountName("S-1-5-32-544");
  ASSERT_TRUE(admins);
  EXPECT_EQ(*admins, "Administrators");
  // An identifier with no local account yields no name.
  EXPECT_FALSE(accounts.LocalAccountName("S-1-5-32-999"));
  char user[256] = {};
  DWORD size = sizeof user;
  ASSERT_TRUE(::GetUserNameA(user, &size));
  // An empty domain with the process's user name must resolve to the same identifier as
  // ProcessUserSid.
  std::optional<SidBytes> sid = accounts.AccountSid("", user);
  ASSERT_TRUE(sid);
  EXPECT_EQ(*sid, *ProcessUserSid());
  EXPECT_FALSE(accounts.AccountSid("", "no such account 4711"));
}

TEST(AccountServiceWin32Test, CommandsRunOverTheSystem) {
  Win32AccountService accounts;
  Win32ShareService shares;
  testing::CommandRunner run;
  // The account and share commands run over the real services instead of the default fakes.
  run.registerCommands = [&](CommandTable& table) {
    RegisterAccountCommands(table, accounts);
    RegisterShareCommands(table, shares);
  };
  // The user is created with group memberships and then removed, and a group likewise. One share
  // names a printer that does not exist. AFTER proves that the script reached its last command.
  run.RunScript({
      {"Create User", {"qmuser", "Quill User", "Test", "Pw-12345", "TRUE", "TRUE", "FALSE", "", "Users,Administrators"}},
      {"Create Group", {"qmgroup", "Test group", ""}},
      {"Delete Group", {"qmgroup", ""}},
      {"Delete User", {"qmuser", ""}},
      {"Create Share", {"C:\\windows", "QMSHARE", "Test"}},
      {"Create Share", {"No Such Printer", "QMPRINT", ""}},
      {"Delete Share", {"QMSHARE"}},
      {"Set Variable", {"AFTER", "reached"}},
  });
  EXPECT_EQ(run.session.exitCode, 0);
  EXPECT_EQ(run.vars.Get("AFTER"), "reached");
  // After Delete Share the share must read as missing.
  EXPECT_EQ(shares.FindShare("", "QMSHARE"), ShareService::ShareType::Missing);
}

// ---------------------------------------------------------------------------------
// COM registration.

constexpr char kTypeLibKey[] = "TypeLib\\{6A1E2B3C-4D5E-4F60-8172-93A4B5C6D7E8}\\1.2";

TEST(LibraryRegistrarWin32Test, TypeLibraryRegistersAndUnregisters) {
  TempFolder folder;
  std::string tlb = folder.path() + "test_types.tlb";
  // The type library is copied into a fresh folder whose name holds a blank, so the registered
  // path must keep the blank intact.
  Copy(BinFolder() + "test_types.tlb", tlb);
  Win32LibraryRegistrar registrar;
  ASSERT_TRUE(registrar.TypeLibrary(tlb, true));
  ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey));
  win32::RegKey win32;
  // The registered file is found under the version key, at locale 0 and platform win32.
  ASSERT_EQ(win32.Open(HKEY_CLASSES_ROOT, (std::string(kTypeLibKey) + "\\0\\win32").c_str(), KEY_READ), 0);
  char value[MAX_PATH] = {};
  // RegQueryValueA takes a LONG size, unlike the DWORD that RegQueryValueExA takes.
  LONG size = sizeof value;
  ::RegQueryValueA(win32.get(), nullptr, value, &size);
  // Case is ignored because the stored path may differ in case from the one given.
  EXPECT_TRUE(EqualsNoCase(value, tlb)) << value;
  EXPECT_TRUE(registrar.TypeLibrary(tlb, false));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey));
  // Registering a missing file fails.
  EXPECT_FALSE(registrar.TypeLibrary(folder.path() + "missing.tlb", true));
}

TEST(LibraryRegistrarWin32Test, SelfRegisteringLibraryRunsInItsFolder) {
  TempFolder folder;
  std::string dll = folder.path() + "com_server.dll";
  // The test server writes the folder it ran in to a current-user key, and it reacts to marker
  // files beside it, as the steps below use.
  Copy(BinFolder() + "qm_test_com_server.dll", dll);
  // The current folder before the call, kept to show that SelfRegister restores it.
  char before[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, before);
  Win32LibraryRegistrar registrar;
  ASSERT_TRUE(registrar.SelfRegister(dll, true));
  win32::RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\QuillmereTest\\ComServer", KEY_READ), ERROR_SUCCESS);
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  ::RegQueryValueExA(key.get(), "Folder", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  // The key is closed before unregistration deletes it.
  key.Close();
  // During the call the server saw its own folder as current.
  EXPECT_TRUE(EqualsNoCase(WithTrailingBackslash(value), folder.path())) << value;
  char after[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before) << "the current folder comes back";

  EXPECT_TRUE(registrar.SelfRegister(dll, false));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\QuillmereTest\\ComServer"));

  // An empty "refuse" file beside the server makes its registration fail.
  ASSERT_TRUE(win32::WriteWholeFile(folder.path() + "refuse", ""));
  EXPECT_FALSE(registrar.SelfRegister(dll, true)) << "a failing DllRegisterServer";
  // A "crash" file makes registration crash. SelfRegister must report failure and still restore
  // the current folder.
  ASSERT_TRUE(win32::WriteWholeFile(folder.path() + "crash", ""));
  EXPECT_FALSE(registrar.SelfRegister(dll, true)) << "a crashing DllRegisterServer";
  ::GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before) << "the current folder comes back after a crash too";
  std::string noExports = folder.path() + "plain.dll";
  // The fusion test library has no DllRegisterServer export, so it serves here under another name.
  Copy(BinFolder() + "qm_test_fake_fusion.dll", noExports);
  EXPECT_FALSE(registrar.SelfRegister(noExports, true)) << "no DllRegisterServer";
  EXPECT_FALSE(registrar.SelfRegister(folder.path() + "missing.dll", true));
}

TEST(LibraryRegistrarWin32Test, RegisterLibraryCommandStoresItsResults) {
  TempFolder folder;
  Copy(BinFolder() + "test_types.tlb", folder.path() + "types.tlb");
  Copy(BinFolder() + "qm_test_com_server.dll", folder.path() + "server.dll");
  // The tool stub, copied under an .exe name, takes the program path of Register Library.
  Copy(BinFolder() + "qm_test_tool_stub.exe", folder.path() + "server.exe");
  Win32LibraryRegistrar registrar;
  testing::CommandRunner run;
  run.registerCommands = [&](CommandTable& table) { RegisterLibraryCommand(table, registrar); };
  // The third parameter names the variable that each command sets to TRUE or FALSE.
  run.RunScript({
      {"Set Variable", {"DIR", folder.path()}},
      {"Register Library", {"$DIR$types.tlb", "TRUE", "TLB"}},
      {"Register Library", {"$DIR$server.dll", "TRUE", "DLL"}},
      {"Register Library", {"$DIR$server.exe", "TRUE", "EXE"}},
      {"Register Library", {"$DIR$missing.tlb", "TRUE", "MISSING"}},
      {"Register Library", {"$DIR$types.tlb", "FALSE", "UNTLB"}},
      {"Register Library", {"$DIR$server.dll", "FALSE", "UNDLL"}},
  });
  // Unregistering sets TRUE as well. For the program, TRUE only means that it was started.
  for (const char* name : {"TLB", "DLL", "EXE", "UNTLB", "UNDLL"}) EXPECT_EQ(run.vars.Get(name), "TRUE") << name;
  EXPECT_EQ(run.vars.Get("MISSING"), "FALSE");
  // The program was started, not waited for: its log appears when it has run.
  std::string log;
  // Polls up to 100 times at 50 ms, about five seconds, until the started program's log is not
  // empty.
  for (int i = 0; i < 100 && (log = ReadText(folder.path() + "server.exe.log")).empty(); ++i) ::Sleep(50);
  std::istringstream lines(log);
  std::string commandLine, workingFolder;
  std::getline(lines, commandLine);
  std::getline(lines, workingFolder);
  // The program path is quoted and /regserver appended, and the program runs from its own folder.
  EXPECT_EQ(commandLine, "\"" + folder.path() + "server.exe\" /regserver");
  EXPECT_TRUE(EqualsNoCase(WithTrailingBackslash(workingFolder), folder.path())) << workingFolder;
}

// ---------------------------------------------------------------------------------
// The tool run and the version cascade.

TEST(ToolRunnerWin32Test, ExitCodesQuotingAndFolder) {
  TempFolder folder;
  // The tool's name holds a blank, so the command line must quote it.
  std::string tool = folder.path() + "a tool.exe";
  Copy(BinFolder() + "qm_test_tool_stub.exe", tool);
  // The stub takes its exit code from the .code file beside it and logs its command line and
  // current folder to the .log file.
  ASSERT_TRUE(win32::WriteWholeFile(tool + ".code", "7"));
  Win32ToolRunner runner;
  int pumps = 0;
  auto pump = [&] { ++pumps; };
  // The run waits for the stub and pumps messages at least once meanwhile. The arguments pass
  // through unchanged, and exit code 7 comes back.
  EXPECT_EQ(runner.Run({tool, "/x \"C:\\some file\"", "C:\\windows\\", true, false}, pump), 7);
  EXPECT_GE(pumps, 1);
  std::istringstream lines(ReadText(tool + ".log"));
  std::string commandLine, workingFolder;
  std::getline(lines, commandLine);
  std::getline(lines, workingFolder);
  EXPECT_EQ(commandLine, "\"" + tool + "\" /x \"C:\\some file\"");
  // The folder was given with a trailing backslash, and the program saw it without one.
  EXPECT_TRUE(EqualsNoCase(workingFolder, "C:\\windows")) << workingFolder;

  // A missing program can't be started.
  EXPECT_EQ(runner.Run({folder.path() + "missing.exe", "", "", true, false}, pump), kToolNotStarted);
  // A path holding a quote also yields kToolNotStarted.
  EXPECT_EQ(runner.Run({folder.path() + "q\"uote.exe", "", "", true, false}, pump), kToolNotStarted);
}

// The system's .NET side with the Windows folder moved to a test folder and every
// tool run's result kept.
class PlantedDotNet : public Win32DotNetPlatform {
 public:
  // Empty means the real Windows folder.
  std::string windows;
  std::vector<std::pair<std::string, int>> results;
  std::string WindowsFolder() override { return windows.empty() ? Win32DotNetPlatform::WindowsFolder() : windows; }
  // Each run is passed on to the real runner, and its program and exit code are kept in order.
  int RunTool(const ToolRun& run, const std::function<void()>& pump) override {
    int code = Win32DotNetPlatform::RunTool(run, pump);
    results.push_back({run.program, code});
    return code;
  }
};

TEST(DotNetWin32Test, WithoutTheFrameworkEveryVersionGivesMinusOne) {
  PlantedDotNet dotNet;
  testing::CommandRunner run;
  run.registerCommands = [&](CommandTable& table) { RegisterDotNetCommands(table, dotNet); };
  run.RunScript({
      {"Register Assembly", {"C:\\App\\Acme.dll"}},
      {"Generate Native Images", {"C:\\App\\Acme.dll"}},
      {"Run .NET Installer Class", {"C:\\App\\Acme.dll", "TRUE"}},
      {"Set Variable", {"AFTER", "reached"}},
  });
  // Nine runs are recorded for the three commands, all ending -1 with no framework present. The
  // third is the 1.1 regasm.exe.
  ASSERT_EQ(dotNet.results.size(), 9u);
  for (const auto& [program, code] : dotNet.results) EXPECT_EQ(code, -1) << program;
  EXPECT_NE(dotNet.results[2].first.find("v1.1.4322\\regasm.exe"), std::string::npos);
  // AFTER shows that the failed runs did not stop the script.
  EXPECT_EQ(run.vars.Get("AFTER"), "reached");
}

TEST(DotNetWin32Test, TheCascadeStopsAtThePlantedTool) {
  TempFolder windows;
  // Only the 2.0 regasm exists in the planted Windows folder.
  std::string regasm = windows.path() + "Microsoft.NET\\Framework\\v2.0.50727\\regasm.exe";
  Copy(BinFolder() + "qm_test_tool_stub.exe", regasm);
  TempFolder app;
  PlantedDotNet dotNet;
  dotNet.windows = windows.path();
  testing::CommandRunner run;
  run.registerCommands = [&](CommandTable& table) { RegisterDotNetCommands(table, dotNet); };
  run.RunScript({{"Set Variable", {"APP", app.path()}}, {"Register Assembly", {"$APP$Acme.dll|TRUE|TRUE"}}});
  // Two runs: the first version tried ends -1, and the planted 2.0 tool succeeds, which stops the
  // cascade.
  ASSERT_EQ(dotNet.results.size(), 2u);
  EXPECT_EQ(dotNet.results[0].second, -1);
  EXPECT_EQ(dotNet.results[1].second, 0);
  std::istringstream lines(ReadText(regasm + ".log"));
  std::string commandLine, workingFolder;
  std::getline(lines, commandLine);
  std::getline(lines, workingFolder);
  // The two TRUE extras after the path give /tlb and /codebase here. The assembly path is quoted,
  // with $APP$ expanded, and /silent comes last.
  EXPECT_EQ(commandLine, "\"" + regasm + "\" /tlb /codebase \"" + app.path() + "Acme.dll\" /silent");
  // The tool runs in the assembly's folder.
  EXPECT_TRUE(EqualsNoCase(WithTrailingBackslash(workingFolder), app.path())) << workingFolder;
}

// ---------------------------------------------------------------------------------
// The package's assembly tables, the assembly cache and the removal tool.

// A package with the assembly tables only, made through msi.dll.
void MakePackage(const std::string& path, const std::vector<PackageAssembly>& assemblies, bool dropVersion = false) {
  // Creates a database holding only the two assembly tables. Assembly i becomes component Comp<i>,
  // with a Name row and, unless dropped, a Version row.
  MSIHANDLE db = 0;
  ASSERT_EQ(::MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_CREATE, &db), ERROR_SUCCESS);
  // The ASSERTs inside return from the lambda only, so a failed statement does not stop
  // MakePackage.
  auto exec = [&](const std::string& sql) {
    MSIHANDLE view = 0;
    ASSERT_EQ(::MsiDatabaseOpenViewA(db, sql.c_str(), &view), ERROR_SUCCESS) << sql;
    ASSERT_EQ(::MsiViewExecute(view, 0), ERROR_SUCCESS) << sql;
    ::MsiViewClose(view);
    ::MsiCloseHandle(view);
  };
  exec("CREATE TABLE `MsiAssembly` (`Component_` CHAR(72) NOT NULL, `Feature_` CHAR(38) NOT NULL, "
       "`File_Manifest` CHAR(72), `File_Application` CHAR(72), `Attributes` SHORT PRIMARY KEY `Component_`)");
  exec("CREATE TABLE `MsiAssemblyName` (`Component_` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL, "
       "`Value` CHAR(255) NOT NULL PRIMARY KEY `Component_`, `Name`)");
  for (size_t i = 0; i < assemblies.size(); ++i) {
    std::string component = "Comp" + std::to_string(i);
    exec("INSERT INTO `MsiAssembly` (`Component_`, `Feature_`) VALUES ('" + component + "', 'Main')");
    exec("INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES ('" + component + "', 'Name', '" +
         assemblies[i].name + "')");
    // dropVersion leaves the first component without a Version row, for the uneven package check.
    if (!(dropVersion && i == 0))
      exec("INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES ('" + component +
           "', 'Version', '" + assemblies[i].version + "')");
  }
  // Changes reach the file only when the database is committed.
  ASSERT_EQ(::MsiDatabaseCommit(db), ERROR_SUCCESS);
  ::MsiCloseHandle(db);
}

TEST(PackageAssembliesWin32Test, NamesAndVersionsInPairs) {
  TempFolder folder;
  std::vector<PackageAssembly> assemblies{{"Acme.Core", "1.2.0.0"}, {"Acme.UI", "1.3.0.0"}};
  MakePackage(folder.path() + "product.msi", assemblies);
  // Names and versions come back as pairs, in component order.
  EXPECT_EQ(ReadPackageAssemblies(folder.path() + "product.msi"), assemblies);
  MakePackage(folder.path() + "uneven.msi", assemblies, true);
  // One name without a version empties the whole result rather than giving a partial list.
  EXPECT_TRUE(ReadPackageAssemblies(folder.path() + "uneven.msi").empty()) << "a missing version pairs nothing";
  EXPECT_TRUE(ReadPackageAssemblies(folder.path() + "missing.msi").empty());
}

TEST(AssemblyCacheWin32Test, InstallAndRemoveUnderTheProductsReference) {
  TempFolder framework;
  Copy(BinFolder() + "qm_test_fake_fusion.dll", framework.path() + "Fusion.dll");
  // The planted fusion must be preferred over Wine's own before the cache loads it.
  PreferPlantedFusion planted;
  {
    // The cache lives in an inner scope, so its destruction logs Release before the log is read.
    FusionAssemblyCache cache(framework.path());
    ASSERT_TRUE(cache.Present());
    std::string assembly = framework.path() + "Fusion.dll";
    EXPECT_TRUE(cache.Install(assembly, "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}", false));
    EXPECT_TRUE(cache.Install(assembly, "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}", true));
    EXPECT_FALSE(cache.Install(framework.path() + "missing.dll", "id", false));
    // The log shows the boolean's effect: Install passes 1 for false and 2 for true, and Remove
    // with true passes no reference.
    EXPECT_TRUE(cache.Remove("Present.A,Version=1.0.0.0", "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}", false));
    EXPECT_TRUE(cache.Remove("Present.A,Version=1.0.0.0", "id", true));
  }
  // The product's reference is 32, 0, the upper-cased scheme, the product identifier and
  // Quillmere, with bars between.
  std::string reference = "32|0|" + ToUpper(kInstallReferenceScheme) +
                          "|{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}|Quillmere";
  // The missing assembly still reaches the library and is logged. The false result is the
  // library's answer.
  std::string expected = "Install|1|" + framework.path() + "Fusion.dll|" + reference + "\n" +
                         "Install|2|" + framework.path() + "Fusion.dll|" + reference + "\n" +
                         "Install|1|" + framework.path() + "missing.dll|32|0|" + ToUpper(kInstallReferenceScheme) +
                         "|id|Quillmere\n" + "Uninstall|0|Present.A,Version=1.0.0.0|" + reference + "\n" +
                         "Uninstall|0|Present.A,Version=1.0.0.0|no reference\nRelease\n";
  EXPECT_EQ(ReadText(framework.path() + "fusion.log"), expected);

  // A folder without Fusion.dll gives an absent cache, which fails every call.
  FusionAssemblyCache absent(framework.path() + "nothing\\");
  EXPECT_FALSE(absent.Present());
  EXPECT_FALSE(absent.Install(framework.path() + "Fusion.dll", "id", false));
  EXPECT_FALSE(absent.Remove("A", "id", true));
  // Wine has no framework: the system's cache is absent and answers every call with a failure.
  EXPECT_FALSE(OpenSystemAssemblyCache()->Install(framework.path() + "Fusion.dll", "id", false));
}

TEST(FreshFolderTest, EachFolderIsNewEvenWhenANameIsTaken) {
  TempFolder parent;
  // A file squatting on the first name is passed over, never reused.
  ASSERT_TRUE(win32::WriteWholeFile(parent.path() + "tool1", "squatter"));
  std::optional<std::string> a = win32::CreateFreshFolder(parent.path(), "tool");
  std::optional<std::string> b = win32::CreateFreshFolder(parent.path(), "tool");
  ASSERT_TRUE(a && b);
  // Numbering skips taken names: tool1 is a file, so the first folder is tool2 and the next one
  // tool3.
  EXPECT_EQ(*a, parent.path() + "tool2\\");
  EXPECT_EQ(*b, parent.path() + "tool3\\");
  // A missing parent folder yields nothing.
  EXPECT_FALSE(win32::CreateFreshFolder(parent.path() + "missing\\", "tool"));
}

// "Remove Assemblies" whole: the package's assemblies, the tool written out of the
// test program's resources into new folders, the runtime found through the
// framework's install root, whose Fusion.dll is the tests' stand-in.
class RemoveAssembliesWin32Test : public testing::SystemCommandTest {
 protected:
  void SetUp() override {
    // The framework key is created for the test only when no framework is registered; otherwise
    // the test is skipped.
    if (KeyExists(HKEY_LOCAL_MACHINE, kFrameworkKey)) GTEST_SKIP() << "a .NET Framework is registered";
    win32::RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kFrameworkKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // InstallRoot points at the test folder, and the size counts the terminating zero.
    std::string root = root_.path();
    ::RegSetValueExA(key.get(), "InstallRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                     static_cast<DWORD>(root.size() + 1));
    // Only v4.0.30319 gets a cache library, so the 2.0 runtime's library is absent.
    Copy(BinFolder() + "qm_test_fake_fusion.dll", root + "v4.0.30319\\Fusion.dll");
    session.supportFolder = support_.path();
    // The command reads the assemblies from the package at this path.
    session.msiPath = support_.path() + "setup.msi";
    registerCommands = [this](CommandTable& table) { RegisterDotNetCommands(table, dotNet_); };
  }
  // Deletes the framework key that SetUp created.
  void TearDown() override { ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFrameworkKey); }

  static constexpr char kFrameworkKey[] = "SOFTWARE\\Microsoft\\.NETFramework";
  // Members are built in order, the Wine override before the folders, and destroyed in reverse.
  PreferPlantedFusion planted_;
  TempFolder root_, support_;
  PlantedDotNet dotNet_;
};

TEST_F(RemoveAssembliesWin32Test, TheNewestRuntimeRemovesWhatItHolds) {
  // Both assemblies are removed by the newest runtime's tool, one run each with exit code 0.
  MakePackage(session.msiPath, {{"Present.Core", "1.2.0.0"}, {"Present.UI", "1.2.0.0"}});
  RunScript({{"Remove Assemblies", {}}});
  ASSERT_EQ(dotNet_.results.size(), 2u);
  // The tool is written out into the first fresh folder under the support folder.
  std::string tool = support_.path() + "gactool1\\zgacy.exe";
  for (const auto& [program, code] : dotNet_.results) {
    EXPECT_EQ(program, tool);
    EXPECT_EQ(code, 0);
  }
  // The tool's configuration names the 4.0 runtime.
  EXPECT_EQ(ReadText(tool + ".config"), RemovalToolConfig("v4.0.30319"));
  EXPECT_EQ(ReadText(root_.path() + "v4.0.30319\\fusion.log"),
            "Uninstall|0|Present.Core,Version=1.2.0.0|no reference\nRelease\n"
            "Uninstall|0|Present.UI,Version=1.2.0.0|no reference\nRelease\n");
  EXPECT_FALSE(win32::FolderExists(support_.path() + "gactool2")) << "the 2.0 tool was not needed";
}

TEST_F(RemoveAssembliesWin32Test, WhatTheNewestDoesNotHoldGoesToTheOlderTools) {
  MakePackage(session.msiPath, {{"Old.Core", "1.0.0.0"}});
  RunScript({{"Remove Assemblies", {}}, {"Set Variable", {"AFTER", "reached"}}});
  ASSERT_EQ(dotNet_.results.size(), 3u);
  // Exit code 1 from the newest tool sends the assembly on to the 2.0 tool, and after that to the
  // 1.1 gacutil.
  EXPECT_EQ(dotNet_.results[0], std::make_pair(support_.path() + "gactool1\\zgacy.exe", 1));
  // No 2.0 runtime here: its cache library is missing.
  EXPECT_EQ(dotNet_.results[1], std::make_pair(support_.path() + "gactool2\\zgac.exe", 2));
  // The 1.1 gacutil is not present, so its run ends -1.
  EXPECT_NE(dotNet_.results[2].first.find("v1.1.4322\\gacutil.exe"), std::string::npos);
  EXPECT_EQ(dotNet_.results[2].second, -1);
  EXPECT_EQ(ReadText(support_.path() + "gactool2\\zgac.exe.config"), RemovalToolConfig("v2.0.50727"));
  // The failed removals leave the script running to its end.
  EXPECT_EQ(vars.Get("AFTER"), "reached");
}

}  // namespace
}  // namespace qm
