// The IIS commands through the interpreter over a recording back end: how each
// command splits and converts its parameters, which back end each call takes, the
// failure values, and the ASP.NET registration after a new folder.
#include "system/iis_commands.h"

#include <gtest/gtest.h>

#include "family_runner.h"
#include "script/script_error.h"
#include "system/iis_command_line.h"

namespace qm {
namespace {

// Each method notes "name: call" and answers from a field the test can set; the name tells the
// library and the metabase apart.
class RecordingAdministration : public IisAdministration {
 public:
  explicit RecordingAdministration(std::string name) : name(std::move(name)) {}
  // The comma operator logs the call first and then returns the field.
  std::string SiteList() override { return Note("SiteList"), siteList; }
  int32_t SiteIndex(const std::string& description) override { return Note("SiteIndex " + description), siteIndex; }
  std::optional<std::string> GetProperty(const IisPropertyAddress& a) override {
    lastAddress = a;
    return Note("GetProperty"), property;
  }
  bool SetProperty(const IisPropertyAddress& a, const std::string& value) override {
    lastAddress = a;
    return Note("SetProperty " + value), true;
  }
  bool CreateSite(const IisSiteSpec& s) override {
    site = s;
    return Note("CreateSite"), true;
  }
  bool CreateFolder(const IisFolderSpec& f) override {
    folder = f;
    // Clearing folderWorks makes the folder fail, which should stop the ASP.NET registration.
    return Note("CreateFolder"), folderWorks;
  }
  bool DeleteSite(int32_t index) override { return Note("DeleteSite " + std::to_string(index)), true; }
  bool DeleteFolder(int32_t index, const std::string& f) override {
    return Note("DeleteFolder " + std::to_string(index) + " " + f), true;
  }
  bool ControlSite(int32_t index, int32_t action) override {
    return Note("ControlSite " + std::to_string(index) + " " + std::to_string(action)), true;
  }
  std::string AnonymousUser() override { return Note("AnonymousUser"), "IUSR"; }

  void Note(const std::string& call) { calls.push_back(name + ": " + call); }

  std::string name;
  std::vector<std::string> calls;
  std::string siteList = "A$NEWLINE$B";
  int32_t siteIndex = 4;
  std::optional<std::string> property = "value";
  bool folderWorks = true;
  IisPropertyAddress lastAddress;
  IisSiteSpec site;
  IisFolderSpec folder;
};

// iis7 decides whether commands use Library or Metabase; libraryFails makes Library throw a
// ScriptError, and Metabase records the host of every call.
class FakeIisServices : public IisServices {
 public:
  bool Iis7OrLater() override { return iis7; }
  IisAdministration& Library() override {
    if (libraryFails) throw ScriptError("Cannot write the administration libraries");
    return library;
  }
  IisAdministration& Metabase(const std::string& host) override {
    hosts.push_back(host);
    return metabase;
  }
  std::string WindowsFolder() override { return "C:\\Windows"; }
  // Program, arguments and working folder are joined with " | " so a whole call can be checked as
  // one string.
  void RunTool(const std::string& program, const std::string& arguments, const std::string& folder) override {
    tools.push_back(program + " | " + arguments + " | " + folder);
  }

  bool iis7 = false;
  bool libraryFails = false;
  RecordingAdministration library{"library"}, metabase{"metabase"};
  std::vector<std::string> hosts;
  std::vector<std::string> tools;
};

// Every run uses the prefix translation as its services; vars and session refer into the runner,
// so they show the state after the latest Run.
class IisCommandsTest : public ::testing::Test {
 protected:
  void Run(std::vector<testing::TestCommand> commands) {
    runner.Run(std::move(commands), [&](CommandTable& table) { RegisterIisCommands(table, iis); }, &services);
  }
  testing::FamilyRunner runner;
  testing::PrefixTranslation services;
  TVariableManager& vars = runner.vars;
  Session& session = runner.session;
  FakeIisServices iis;
};

// Both parts of the version must be known, and the major part must be 7 or more; without a minor
// part even 7 counts as older.
TEST(IisVersionTest, SevenOrLater) {
  EXPECT_FALSE(IisIsVersion7OrLater(6, 0));
  EXPECT_FALSE(IisIsVersion7OrLater(6, 9));
  EXPECT_TRUE(IisIsVersion7OrLater(7, 0));
  EXPECT_TRUE(IisIsVersion7OrLater(10, 0));
  EXPECT_FALSE(IisIsVersion7OrLater(std::nullopt, 5));
  EXPECT_FALSE(IisIsVersion7OrLater(7, std::nullopt));
}

// Each argument is wrapped in quotes and each quote escaped; backslashes are doubled only before a
// quote or the closing quote, so "C:\dir\" keeps its inner backslash single and doubles the
// trailing one.
TEST(IisCommandLineTest, ArgumentsAreQuoted) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"with blank", "\"with blank\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "\"C:\\dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\" -x \"", "\"\\\" -x \\\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteCommandArgument(c.argument), c.quoted) << c.argument;
  // An empty folder ends the path at Root; any other folder is added after it.
  EXPECT_EQ(AspNetMetabasePath("1", ""), "w3svc/1/Root");
  EXPECT_EQ(AspNetMetabasePath("2", "shop"), "w3svc/2/Root/shop");
  EXPECT_EQ(AspNetRegistrationProgram("C:\\Windows", "v4.0.30319"),
            "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\aspnet_regiis.exe");
  // false gives the stop verb, and the executable and the site name are both quoted.
  EXPECT_EQ(AppCmdSiteCommandLine("C:\\W\\appcmd.exe", false, "My Site"),
            "\"C:\\W\\appcmd.exe\" stop site \"My Site\"");
}

// With IIS 6 every call goes to the metabase, and the host comes from IISHOST at that moment:
// unset gives localhost, so the two calls record localhost and then web02.
TEST_F(IisCommandsTest, BackEndPerCallAndHostFromIisHost) {
  iis.iis7 = false;
  Run({
      {"Get IIS Site List", {"$LIST$"}},
      {"Set Variable", {"IISHOST", "web02"}},
      {"Get IIS Site Index", {"Intranet", "INDEX"}},
  });
  // A target written as "$LIST$" still lands in LIST, and the returned list is stored without
  // expanding its $NEWLINE$.
  EXPECT_EQ(vars.Get("LIST"), "A$NEWLINE$B");
  EXPECT_EQ(vars.Get("INDEX"), "4");
  EXPECT_EQ(iis.hosts, (std::vector<std::string>{"localhost", "web02"}));
  // With IIS 7 the same commands go to the library instead, and an index of 0 is stored as "0".
  iis.iis7 = true;
  iis.library.siteIndex = 0;
  Run({{"Get IIS Site Index", {"Nowhere", "INDEX"}}, {"IIS Anonymous User", {"ANON"}}});
  EXPECT_EQ(vars.Get("INDEX"), "0");
  EXPECT_EQ(vars.Get("ANON"), "IUSR");
  EXPECT_EQ(iis.library.calls, (std::vector<std::string>{"library: SiteIndex Nowhere", "library: AnonymousUser"}));
}

// With translation active the parameter is marked as text 1, its variable expanded and its doubled
// backslash made single, giving "T1:Shop\x".
TEST_F(IisCommandsTest, TranslatedAndPathExpandedTexts) {
  services.active = true;
  Run({
      {"Set Variable", {"NAME", "Shop"}},
      {"Get IIS Site Index", {"$NAME$\\\\x", "INDEX"}},
  });
  EXPECT_EQ(iis.metabase.calls.back(), "metabase: SiteIndex T1:Shop\\x");
}

// The site parameter is an index, optionally followed by "|" and a flag: only TRUE or true makes
// the address extended, and an empty or missing flag does not. Site level is set only by TRUE or
// -1, and $SITE$ expands to 7.
TEST_F(IisCommandsTest, PropertyAddressesAndFailureValue) {
  struct Case {
    const char* siteLevel;
    const char* site;
    bool extended;
    int index;
  } cases[] = {
      {"TRUE", "1|TRUE", true, 1},
      {"FALSE", "2", false, 2},
      {"-1", "$SITE$|true", true, 7},
      {"yes", "3|FALSE", false, 3},
      {"TRUE", "4|", false, 4},
  };
  for (const Case& c : cases) {
    Run({{"Set Variable", {"SITE", "7"}},
         {"Get IIS Property", {c.siteLevel, "", c.site, "app\\\\sub", "AspCodePage", "$VALUE$"}}});
    EXPECT_EQ(vars.Get("VALUE"), "value") << c.site;
    const IisPropertyAddress& a = iis.metabase.lastAddress;
    EXPECT_EQ(a.extended, c.extended) << c.site;
    EXPECT_EQ(a.siteIndex, c.index) << c.site;
    EXPECT_EQ(a.siteLevel, std::string(c.siteLevel) == "TRUE" || std::string(c.siteLevel) == "-1") << c.site;
    EXPECT_EQ(a.folder, "app\\sub");
    EXPECT_EQ(a.name, "AspCodePage");
  }
  // Every failure while the command runs stores the failure value.
  iis.metabase.property = std::nullopt;
  // A property the back end cannot read stores kIisPropertyError.
  Run({{"Get IIS Property", {"TRUE", "", "1", "", "X", "VALUE"}}});
  EXPECT_EQ(vars.Get("VALUE"), kIisPropertyError);
  iis.metabase.property = "value";
  // An index that is not a number also stores the failure value here, unlike Set IIS Property,
  // which ends the run.
  Run({{"Get IIS Property", {"TRUE", "", "one|TRUE", "", "X", "VALUE"}}});
  EXPECT_EQ(vars.Get("VALUE"), kIisPropertyError);
  EXPECT_EQ(session.exitCode, 0) << "no run-time error";
  // Even a library that cannot be written leaves only the failure value and exit code 0.
  iis.iis7 = iis.libraryFails = true;
  Run({{"Get IIS Property", {"TRUE", "", "1", "", "X", "VALUE"}}});
  EXPECT_EQ(vars.Get("VALUE"), kIisPropertyError);
  EXPECT_EQ(session.exitCode, 0);
}

// A number parameter that is not a number ends the run with exit code 11, so the following Set
// Variable never runs and AFTER stays empty.
TEST_F(IisCommandsTest, NumbersThatAreNoNumbersEndTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> params;
  } cases[] = {
      {"Set IIS Property", {"TRUE", "", "x", "", "P", "v"}},
      {"Create IIS Site", {"S", "auto", "", "", "80", "", "sixty", "TRUE", "TRUE", "", "", "", "", "0", "0"}},
      {"Delete IIS Site", {"first"}},
      {"Delete Virtual Folder", {"", "f"}},
      {"Control IIS Site", {"1", "start"}},
      {"Create Virtual Folder", {"f", "C:\\f", "", "", "", "", "", "", "x", "0", "", "", "", "", "", "", "", "1"}},
  };
  for (const Case& c : cases) {
    Run({{c.name, c.params}, {"Set Variable", {"AFTER", "reached"}}});
    EXPECT_EQ(session.exitCode, 11) << c.name;
    EXPECT_EQ(vars.Get("AFTER"), "") << c.name;
  }
  // Unlike Get IIS Property, Get IIS Site List ends the run when the library throws.
  iis.iis7 = iis.libraryFails = true;
  Run({{"Get IIS Site List", {"LIST"}}});
  EXPECT_EQ(session.exitCode, 11) << "libraries that cannot be written";
}

// The description is translated as text 1; the index, address, host header and ports stay as
// written, while TRUE, true and -1 read as true and FALSE as false.
TEST_F(IisCommandsTest, CreateSiteValues) {
  services.active = true;
  Run({{"Create IIS Site",
        {"Shop", "auto", "10.0.0.1", "shop.example", "8080", "8443", "90", "TRUE", "FALSE", "-1", "true", "FALSE",
         "TRUE", "25", "2"}}});
  const IisSiteSpec& s = iis.metabase.site;
  EXPECT_EQ(s.description, "T1:Shop");
  EXPECT_EQ(s.siteIndex, "auto");
  EXPECT_EQ(s.ipAddress, "10.0.0.1");
  EXPECT_EQ(s.hostHeader, "shop.example");
  EXPECT_EQ(s.port, "8080");
  EXPECT_EQ(s.sslPort, "8443");
  EXPECT_EQ(s.connectionTimeout, 90);
  EXPECT_TRUE(s.keepAlive);
  EXPECT_FALSE(s.logging);
  EXPECT_TRUE(s.enableAsp);
  EXPECT_TRUE(s.enableExecutables);
  EXPECT_FALSE(s.unlimitedConnections);
  EXPECT_TRUE(s.parameter13);
  EXPECT_EQ(s.maxConnections, 25);
  EXPECT_EQ(s.serverSize, 2);
}

TEST_F(IisCommandsTest, CreateVirtualFolderAndAspNetRegistration) {
  // Builds the 18 parameters of the command; $N$ and $S$ are expanded only when it runs, mode is
  // "application mode|pool" and execute is "permission|runtime".
  auto folderCommand = [](const char* name, const char* mode, const char* execute) {
    return testing::TestCommand{"Create Virtual Folder",
                                {name, "C:\\web\\$N$", "TRUE", "TRUE", "FALSE", "FALSE", "TRUE", "FALSE", mode,
                                 execute, "TRUE", "index.htm", "", "TRUE", "FALSE", "TRUE", ".log=text/plain", "$S$"}};
  };
  // "2|ShopPool" gives mode 2 and pool ShopPool; "2|3" gives permission 2 and runtime V40, which
  // is registered with the v4.0.30319 tool.
  Run({{"Set Variable", {"N", "shop"}}, {"Set Variable", {"S", "3"}}, folderCommand("My Shop", "2|ShopPool", "2|3")});
  const IisFolderSpec& f = iis.metabase.folder;
  EXPECT_EQ(f.folder, "My Shop");
  EXPECT_EQ(f.physicalPath, "C:\\web\\shop");
  EXPECT_TRUE(f.readSource && f.read && f.logVisits && f.defaultDocumentEnabled && f.anonymousAccess);
  EXPECT_FALSE(f.write || f.directoryBrowsing || f.contentIndexed || f.windowsAuthentication);
  EXPECT_TRUE(f.basicAuthentication);
  EXPECT_EQ(f.applicationMode, 2);
  EXPECT_EQ(f.applicationPool, "ShopPool");
  EXPECT_EQ(f.executePermission, 2);
  EXPECT_EQ(f.runtime, AspNetRuntime::V40);
  EXPECT_EQ(f.defaultDocuments, "index.htm");
  EXPECT_EQ(f.mimeMap, ".log=text/plain");
  EXPECT_EQ(f.siteIndex, 3);
  // The folder name with its blank stays one argument.
  ASSERT_EQ(iis.tools.size(), 1u);
  EXPECT_EQ(iis.tools[0],
            "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\aspnet_regiis.exe | -s \"w3svc/3/Root/My Shop\" | "
            "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\");

  // Runtime 1 registers with v1.1.4322 and 2 with v2.0.50727; permission 0 gives no runtime and no
  // registration, even with "0|4".
  struct Case {
    const char* execute;
    AspNetRuntime runtime;
    const char* version;  // nullptr: no registration
  } cases[] = {
      {"1|1", AspNetRuntime::V11, "v1.1.4322"},
      {"1|2", AspNetRuntime::V20, "v2.0.50727"},
      {"0", AspNetRuntime::None, nullptr},
      {"0|4", AspNetRuntime::None, nullptr},
  };
  for (const Case& c : cases) {
    iis.tools.clear();
    // An empty folder name registers the site Root itself, and mode "0" leaves the pool empty.
    Run({{"Set Variable", {"S", "1"}}, folderCommand("", "0", c.execute)});
    EXPECT_EQ(iis.metabase.folder.runtime, c.runtime) << c.execute;
    EXPECT_EQ(iis.metabase.folder.applicationPool, "");
    ASSERT_EQ(iis.tools.size(), c.version ? 1u : 0u) << c.execute;
    if (c.version) {
      EXPECT_NE(iis.tools[0].find(std::string(c.version) + "\\aspnet_regiis.exe | -s \"w3svc/1/Root\""),
                std::string::npos)
          << iis.tools[0];
    }
  }
  // A folder that was not made is not registered.
  iis.tools.clear();
  iis.metabase.folderWorks = false;
  // The folder spec carries runtime 2, yet no tool runs because CreateFolder failed.
  Run({{"Set Variable", {"S", "1"}}, folderCommand("x", "0", "1|2")});
  EXPECT_TRUE(iis.tools.empty());
}

TEST_F(IisCommandsTest, DeleteControlAndAnonymousUser) {
  // All calls go to the metabase with the index expanded from $S$; the doubled backslash in the
  // folder becomes single, and an empty target does not reach AnonymousUser, so only one such call
  // is recorded.
  Run({
      {"Set Variable", {"S", "5"}},
      {"Delete Virtual Folder", {"$S$", "shop\\\\img"}},
      {"Delete IIS Site", {"$S$"}},
      {"Control IIS Site", {"$S$", "2"}},
      {"IIS Anonymous User", {""}},
      {"IIS Anonymous User", {"$ANON$"}},
  });
  EXPECT_EQ(iis.metabase.calls,
            (std::vector<std::string>{"metabase: DeleteFolder 5 shop\\img", "metabase: DeleteSite 5",
                                      "metabase: ControlSite 5 2", "metabase: AnonymousUser"}));
  EXPECT_EQ(vars.Get("$ANON$"), "IUSR") << "the target is taken as written";
}

}  // namespace
}  // namespace qm
