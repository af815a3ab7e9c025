// The inside of the IIS 7 administration libraries against an in-memory
// configuration: the location table and its notation, sites, folders, properties
// and the command line that starts and stops sites.
#include "system/iis_config_admin.h"

#include <gtest/gtest.h>

#include "fake_iis_config.h"
#include "system/iis_command_line.h"
#include "system/iis_property_locations.h"

namespace qm {
namespace {

using testing::ConfigNode;
using testing::FakeIisConfig;
using Kind = IisLocationStep::Kind;

// Only Item steps carry a key and value; in the notation "[site:id=4]" parses to Item("site",
// "id", "4"), while "[application]" leaves both empty.
IisLocationStep Child(const char* name) { return {Kind::Child, name, "", ""}; }
IisLocationStep List() { return {Kind::List, "", "", ""}; }
IisLocationStep Whole() { return {Kind::Collection, "", "", ""}; }
IisLocationStep Item(const char* element, const char* key = "", const char* value = "") {
  return {Kind::Item, element, key, value};
}

// Site sections sit at kAppHost plus "/" and the site's name, and folder sections one level
// further down, as the paths built in the tests below show.
constexpr const char* kAppHost = "MACHINE/WEBROOT/APPHOST";
constexpr const char* kSites = "system.applicationHost/sites";

// The table is looked up without regard to letter case, so "AccessFlags" and "accessflags" give
// the same row. The site number replaces the id in every "[site:id=N]" step, so ConnectionTimeout
// with site 3 yields "sites[site:id=3](limits)". A dotted name such as
// "DirBrowseFlags.EnableDefaultDoc" selects a member row, which can point at an entirely different
// section.
TEST(IisLocationTest, TableEntries) {
  struct Case {
    const char* name;
    int site;
    const char* location;
  } cases[] = {
      {"AccessFlags", 1, "system.webServer/handlers->accessPolicy"},
      {"accessflags", 1, "system.webServer/handlers->accessPolicy"},
      {"AspSessionTimeout", 1, "system.webServer/asp(session)->timeout"},
      {"AspAppServiceFlags.AspUsePartition", 1, "system.webServer/asp(comPlus)->appServiceFlags"},
      {"AspRequestQueueMax", 1, "system.webServer/asp(limits)->requestQueueMax"},
      {"AuthFlags.AuthNTLM", 1, "system.webServer/security/authentication/windowsAuthentication->enabled"},
      {"CacheControlNoCache", 1, "system.webServer/staticContent(clientCache)->cacheControlMode"},
      {"LogFilePeriod", 1, "system.applicationHost/log(centralBinaryLogFile)->period"},
      {"DirBrowseFlags.DirBrowseShowDate", 1, "system.webServer/directoryBrowse->showFlags"},
      {"DirBrowseFlags.EnableDefaultDoc", 1, "system.webServer/defaultDocument->enabled"},
      {"DefaultDoc", 1, "system.webServer/defaultDocument()"},
      {"HttpErrors", 1, "system.webServer/httpErrors[]"},
      {"RedirectHeaders", 1, "system.webServer/httpProtocol(redirectHeaders)[]"},
      {"MinFileBytesPerSec", 1, "system.applicationHost/webLimits->minBytesPerSecond"},
      {"ConnectionTimeout", 3, "system.applicationHost/sites[site:id=3](limits)->connectionTimeout"},
      {"Path", 12, "system.applicationHost/sites[site:id=12][application][virtualDirectory]->physicalPath"},
      {"SecureBindings", 2,
       "system.applicationHost/sites[site:id=2](bindings)[binding:protocol=https]->bindingInformation"},
      {"ServerAutostart", 1, "system.applicationHost/sites[site:id=1]->serverAutoStart"},
      {"ServerBindings", 1, "system.applicationHost/sites[site:id=1](bindings)[]"},
  };
  // value_or turns a missing row into a readable mismatch instead of dereferencing an empty
  // optional.
  for (const Case& c : cases) EXPECT_EQ(IisLocationOf(c.name, c.site).value_or("(none)"), c.location) << c.name;
  EXPECT_FALSE(IisLocationOf("NoSuchProperty", 1));
  // A prefix alone has no row of its own, so "DirBrowseFlags" without a member finds nothing.
  EXPECT_FALSE(IisLocationOf("DirBrowseFlags", 1)) << "the prefix row needs its member part";
}

// Every name the table lists must resolve for an arbitrary site number, 7 here, and its text must
// parse back, which keeps the table and ParseIisLocation in agreement.
TEST(IisLocationTest, EveryTableEntryFollowsTheNotation) {
  for (const std::string& name : IisLocationNames()) {
    std::optional<std::string> text = IisLocationOf(name, 7);
    ASSERT_TRUE(text) << name;
    EXPECT_TRUE(ParseIisLocation(*text)) << name << ": " << *text;
  }
}

// The expected values show the grammar. The section path runs up to the first bracket or "->".
// "(x)" is a child element, "()" a list and "[]" the whole collection. "[e:k=v]" or "[e]" picks an
// item, and "->name" names the attribute, which stays empty when no arrow is present. The rejected
// texts cover an empty string, a missing section, an empty attribute after the arrow, an unclosed
// bracket, a key without "=value", and an item with no element.
TEST(IisLocationTest, Notation) {
  struct Case {
    const char* text;
    IisPropertyLocation expected;
  } cases[] = {
      {"system.webServer/asp->codePage", {"system.webServer/asp", {}, "codePage"}},
      {"system.webServer/asp(session)->max", {"system.webServer/asp", {Child("session")}, "max"}},
      {"system.webServer/defaultDocument()", {"system.webServer/defaultDocument", {List()}, ""}},
      {"system.webServer/httpErrors[]", {"system.webServer/httpErrors", {Whole()}, ""}},
      {"system.webServer/security/isapiCgiRestriction", {"system.webServer/security/isapiCgiRestriction", {}, ""}},
      {"system.applicationHost/sites[site:id=4](bindings)[binding:protocol=https]->bindingInformation",
       {"system.applicationHost/sites",
        {Item("site", "id", "4"), Child("bindings"), Item("binding", "protocol", "https")},
        "bindingInformation"}},
      {"system.applicationHost/sites[site:id=1][application][virtualDirectory]->physicalPath",
       {"system.applicationHost/sites",
        {Item("site", "id", "1"), Item("application"), Item("virtualDirectory")},
        "physicalPath"}},
  };
  for (const Case& c : cases) {
    std::optional<IisPropertyLocation> parsed = ParseIisLocation(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
  for (const char* bad : {"", "->name", "system.webServer/asp->", "system.webServer/asp(session",
                          "system.webServer/asp[site:id]", "system.webServer/asp[:id=1]", "a[b"})
    EXPECT_FALSE(ParseIisLocation(bad)) << bad;
}

// Records each program and command line in order instead of starting anything, and answers with
// exitCode. The ControlSite test sets exitCode to 1 to make the tool fail.
class RecordingRunner : public IisCommandRunner {
 public:
  int Run(const std::string& program, const std::string& commandLine) override {
    runs.push_back({program, commandLine});
    return exitCode;
  }
  std::vector<std::pair<std::string, std::string>> runs;
  int exitCode = 0;
};

// A server with the default site (id 1) and a second one (id 2) with an
// application; sections below the sites made as the tests need them.
class IisConfigAdminTest : public ::testing::Test {
 protected:
  // Site 2's name contains quotes so that the command-line test can check escaping. Its root
  // application gains a second virtual directory "/img", and the site gains a second application
  // "/api" in ApiPool. These are the folders DeleteFoldersAndSites removes.
  void SetUp() override {
    sites = config.Define(kSites, kAppHost, {}, true);
    AddSite("Default Web Site", "1", "C:\\inetpub\\wwwroot");
    auto shop = AddSite("Shop \"Main\"", "2", "D:\\shop");
    shop->items.front()->items.push_back(Node("virtualDirectory", {{"path", "/img"}, {"physicalPath", "D:\\img"}}));
    shop->items.push_back(Node("application", {{"path", "/api"}, {"applicationPool", "ApiPool"}}));
  }

  // Sets both hasCollection and open on every node made here, including leaf elements such as
  // bindings and virtual directories.
  static std::shared_ptr<ConfigNode> Node(const std::string& name, IisAttributes attributes) {
    auto node = std::make_shared<ConfigNode>();
    node->name = name;
    node->attributes = std::move(attributes);
    node->hasCollection = node->open = true;
    return node;
  }

  // Builds the shape that the table's site locations walk: site, then application "/", then
  // virtualDirectory "/" holding the physical root. It also adds a bindings collection with one
  // http binding on "*:80:", limits with maxConnections 4294967295 and a two-minute
  // connectionTimeout, and logging enabled. State "2" is what SiteState reports later.
  std::shared_ptr<ConfigNode> AddSite(const std::string& name, const std::string& id, const std::string& root) {
    auto site = Node("site", {{"name", name}, {"id", id}, {"serverAutoStart", "true"}, {"state", "2"}});
    auto app = Node("application", {{"path", "/"}});
    app->items.push_back(Node("virtualDirectory", {{"path", "/"}, {"physicalPath", root}}));
    site->items.push_back(app);
    auto bindings = site->ChildNode("bindings");
    bindings->hasCollection = true;
    bindings->items.push_back(Node("binding", {{"protocol", "http"}, {"bindingInformation", "*:80:"}}));
    auto limits = site->ChildNode("limits");
    limits->attributes = {{"maxConnections", "4294967295"}, {"connectionTimeout", "00:02:00"}};
    site->ChildNode("logFile")->attributes = {{"enabled", "true"}};
    sites->items.push_back(site);
    return site;
  }

  // The result of Find is dereferenced without a check, so every site in the collection needs an
  // id. Returns nullptr when no id matches, which the deletion tests rely on.
  std::shared_ptr<ConfigNode> Site(const std::string& id) {
    for (auto& site : sites->items)
      if (*site->Find("id") == id) return site;
    return nullptr;
  }

  FakeIisConfig config;
  RecordingRunner runner;
  // admin is declared after config and runner, so both exist when it is constructed. The Windows
  // directory given here is the base from which the appcmd path is built.
  IisConfigAdministration admin{config, runner, "C:\\Windows"};
  std::shared_ptr<ConfigNode> sites;
};

// SiteList joins names with the literal "$NEWLINE$" in collection order. SiteIndex needs an exact
// match and returns the site's id, or 0 when nothing matches. An empty sites collection and a
// missing sites section both give "" and 0.
TEST_F(IisConfigAdminTest, SiteListAndIndex) {
  EXPECT_EQ(admin.SiteList(), "Default Web Site$NEWLINE$Shop \"Main\"");
  EXPECT_EQ(admin.SiteIndex("Shop \"Main\""), 2);
  EXPECT_EQ(admin.SiteIndex("shop \"main\""), 0) << "descriptions compare exactly";
  EXPECT_EQ(admin.SiteIndex("Nowhere"), 0);
  sites->items.clear();
  EXPECT_EQ(admin.SiteList(), "");
  config.sections.clear();
  EXPECT_EQ(admin.SiteList(), "");
  EXPECT_EQ(admin.SiteIndex("Default Web Site"), 0);
}

TEST_F(IisConfigAdminTest, ApplicationSettingsOfAFolder) {
  // The settings live in an appSettings section at the folder's path below the site's name, with
  // the path joined by forward slashes.
  auto settings = config.Define("appSettings", std::string(kAppHost) + "/Default Web Site/app", {}, true);
  settings->items.push_back(Node("add", {{"key", "Mode"}, {"value", "fast"}}));
  EXPECT_EQ(admin.GetSetting(1, "app", "Mode").text, "fast");
  // The folder may be written with surrounding backslashes, and the key compares without regard to
  // case.
  EXPECT_TRUE(admin.GetSetting(1, "\\app\\", "mode").ok) << "backslashes and letter case of the key";
  IisConfigAdministration::Reading missing = admin.GetSetting(1, "app", "Other");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, kIisPropertyNotFound);
  EXPECT_FALSE(admin.GetSetting(9, "app", "Mode").ok);
  // Only the "app" folder defines appSettings, so the site's root finds no section and fails.
  EXPECT_FALSE(admin.GetSetting(1, "", "Mode").ok) << "the site root has no such section";

  // SetSetting only changes a key that already exists and counts one commit per successful write.
  // When the commit fails it returns false even though the key was found.
  EXPECT_TRUE(admin.SetSetting(1, "app", "Mode", "slow"));
  EXPECT_EQ(*settings->items[0]->Find("value"), "slow");
  EXPECT_EQ(config.commits, 1);
  EXPECT_FALSE(admin.SetSetting(1, "app", "Other", "x")) << "a setting is not created";
  config.commitWorks = false;
  EXPECT_FALSE(admin.SetSetting(1, "app", "Mode", "x"));
}

// Reads go through the location table, and the result's shape depends on the location's form. A
// plain attribute comes back as is. A list joins its values with commas, so DefaultDoc gives
// "index.htm,default.aspx". A whole collection gives each element as a quoted "attr=value,..."
// string. A member row like ScriptMaps.Extension collects the path of every handler.
// MinFileBytesPerSec lives at kAppHost, so site 2 reads it as well.
TEST_F(IisConfigAdminTest, PropertiesThroughTheTable) {
  std::string sitePath = std::string(kAppHost) + "/Default Web Site";
  config.Define("system.webServer/asp", sitePath, {{"codePage", "0"}});
  auto docs = config.Define("system.webServer/defaultDocument", sitePath, {{"enabled", "true"}});
  auto files = docs->ChildNode("files");
  files->hasCollection = true;
  files->items = {Node("add", {{"value", "index.htm"}}), Node("add", {{"value", "default.aspx"}})};
  auto statics = config.Define("system.webServer/staticContent", sitePath, {{"enableDocFooter", "false"}}, true);
  statics->items = {Node("mimeMap", {{"fileExtension", ".json"}, {"mimeType", "application/json"}})};
  auto handlers = config.Define("system.webServer/handlers", sitePath, {{"accessPolicy", "Read"}}, true);
  handlers->items = {Node("add", {{"name", "asp"}, {"path", "*.asp"}}), Node("add", {{"name", "cgi"}, {"path", "*.cgi"}})};
  config.Define("system.applicationHost/webLimits", kAppHost, {{"minBytesPerSecond", "240"}});

  struct Case {
    int site;
    const char* folder;
    const char* name;
    const char* value;
  } reads[] = {
      {1, "", "AspCodePage", "0"},
      {1, "", "AccessFlags", "Read"},
      {1, "", "DefaultDoc", "index.htm,default.aspx"},
      {1, "", "MimeMap", "\"fileExtension=.json,mimeType=application/json\""},
      {1, "", "ScriptMaps.Extension", "*.asp,*.cgi"},
      {2, "", "MinFileBytesPerSec", "240"},
      {1, "", "ConnectionTimeout", "00:02:00"},
      {2, "", "Path", "D:\\shop"},
      {1, "", "ServerBindings", "\"protocol=http,bindingInformation=*:80:\""},
      {1, "", "ServerAutostart", "true"},
  };
  for (const Case& c : reads) {
    IisConfigAdministration::Reading reading = admin.GetProperty(c.site, c.folder, c.name);
    EXPECT_TRUE(reading.ok) << c.name;
    EXPECT_EQ(reading.text, c.value) << c.name;
  }
  // Site 1 has no https binding and the asp section has no session child, so these locations find
  // nothing.
  for (const char* name : {"NoSuchProperty", "SecureBindings", "AspSessionTimeout"})
    EXPECT_FALSE(admin.GetProperty(1, "", name).ok) << name;
  EXPECT_FALSE(admin.GetProperty(5, "", "AspCodePage").ok) << "a site that does not exist";
  // Reading never commits, successful or not.
  EXPECT_EQ(config.commits, 0);
}

TEST_F(IisConfigAdminTest, WritingPropertiesThroughTheTable) {
  std::string sitePath = std::string(kAppHost) + "/Default Web Site";
  auto asp = config.Define("system.webServer/asp", sitePath, {{"codePage", "0"}});
  auto docs = config.Define("system.webServer/defaultDocument", sitePath, {{"enabled", "true"}});
  auto files = docs->ChildNode("files");
  files->hasCollection = true;
  files->items = {Node("add", {{"value", "index.htm"}})};
  auto statics = config.Define("system.webServer/staticContent", sitePath, {}, true);
  statics->items = {Node("mimeMap", {{"fileExtension", ".json"}, {"mimeType", "application/json"}})};

  EXPECT_TRUE(admin.SetProperty(1, "", "AspCodePage", "65001"));
  EXPECT_EQ(*asp->Find("codePage"), "65001");
  // A list write replaces all items with the comma-separated values and drops the space after the
  // comma: "home.htm, start.htm" becomes two items, the second being "start.htm".
  EXPECT_TRUE(admin.SetProperty(1, "", "DefaultDoc", "home.htm, start.htm"));
  ASSERT_EQ(files->items.size(), 2u);
  EXPECT_EQ(*files->items[1]->Find("value"), "start.htm");
  // A whole-collection write replaces every existing element, so the ".json" map is gone and only
  // ".log" remains.
  EXPECT_TRUE(admin.SetProperty(1, "", "MimeMap", "\"fileExtension=.log,mimeType=text/plain\""));
  ASSERT_EQ(statics->items.size(), 1u);
  EXPECT_EQ(*statics->items[0]->Find("fileExtension"), ".log");

  // A secure binding the site does not have yet is added with the value.
  EXPECT_TRUE(admin.SetProperty(1, "", "SecureBindings", "*:443:"));
  // The bindings node is kept so the second write can be checked as an update in place. The https
  // item stays second and the count stays 2 instead of growing to 3.
  auto bindings = Site("1")->children["bindings"];
  ASSERT_EQ(bindings->items.size(), 2u);
  EXPECT_EQ(*bindings->items[1]->Find("protocol"), "https");
  EXPECT_EQ(*bindings->items[1]->Find("bindingInformation"), "*:443:");
  EXPECT_TRUE(admin.SetProperty(1, "", "SecureBindings", "*:8443:"));
  EXPECT_EQ(*bindings->items[1]->Find("bindingInformation"), "*:8443:");
  EXPECT_EQ(bindings->items.size(), 2u);

  // The two quoted bindings replace site 2's single http binding. Reading back gives the identical
  // text, so the write and read forms of a collection match.
  EXPECT_TRUE(admin.SetProperty(2, "", "ServerBindings",
                                "\"protocol=http,bindingInformation=*:81:\",\"protocol=http,bindingInformation=*:82:\""));
  EXPECT_EQ(admin.GetProperty(2, "", "ServerBindings").text,
            "\"protocol=http,bindingInformation=*:81:\",\"protocol=http,bindingInformation=*:82:\"");

  // Names absent from the table fail, including a real name with extra characters after it.
  EXPECT_FALSE(admin.SetProperty(1, "", "NoSuchProperty", "x"));
  EXPECT_FALSE(admin.SetProperty(1, "", "AspCodePage|x", "x"));
  // The commit count is taken after the successful writes, so only the failing call is measured.
  int before = config.commits;
  EXPECT_FALSE(admin.SetProperty(1, "", "ServerAutostartX", "x"));
  EXPECT_EQ(config.commits, before) << "nothing committed after a failure";
}

// With siteIndex "auto" the first free id is taken, which is 3 after sites 1 and 2. No IP gives
// "*", so the binding is "*:8080:portal.example", and an empty sslPort adds no https binding. A
// connectionTimeout of 3725 s is 1 h 2 min 5 s, written "01:02:05". The root defaults to
// "%systemdrive%\inetpub\wwwroot\". Keep-alive and logging land in sections at the new site's
// path, and everything is saved in one commit.
TEST_F(IisConfigAdminTest, CreateSite) {
  config.open = true;  // the site-level sections below are made on first use
  IisSiteSpec spec;
  spec.description = "Portal";
  spec.siteIndex = "auto";
  spec.ipAddress = "";
  spec.hostHeader = "portal.example";
  spec.port = "8080";
  spec.sslPort = "";
  spec.connectionTimeout = 3725;
  spec.keepAlive = true;
  spec.logging = false;
  spec.maxConnections = 50;
  ASSERT_TRUE(admin.CreateSite(spec));
  auto site = Site("3");
  ASSERT_TRUE(site) << "the first free id";
  EXPECT_EQ(*site->Find("name"), "Portal");
  EXPECT_EQ(*site->items[0]->items[0]->Find("physicalPath"), "%systemdrive%\\inetpub\\wwwroot\\");
  auto& bindings = site->children["bindings"]->items;
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(*bindings[0]->Find("bindingInformation"), "*:8080:portal.example");
  EXPECT_EQ(*site->children["limits"]->Find("maxConnections"), "50");
  EXPECT_EQ(*site->children["limits"]->Find("connectionTimeout"), "01:02:05");
  EXPECT_EQ(*site->children["logFile"]->Find("enabled"), "false");
  auto protocol = config.At("system.webServer/httpProtocol", std::string(kAppHost) + "/Portal");
  ASSERT_TRUE(protocol);
  EXPECT_EQ(*protocol->Find("allowKeepAlive"), "true");
  auto logging = config.At("system.webServer/httpLogging", std::string(kAppHost) + "/Portal");
  EXPECT_EQ(*logging->Find("dontLog"), "true");
  EXPECT_EQ(*logging->Find("selectiveLogging"), "LogSuccessful");
  EXPECT_EQ(config.commits, 1);

  // The same id again updates the site: its bindings change, its root stays.
  spec.siteIndex = "3";
  // The same id updates the existing node, so the site pointer and the bindings reference still
  // see it. An empty port keeps the http binding, while sslPort 443 adds an https binding with the
  // new IP and the old host header. unlimitedConnections writes 4294967295 over 50, and the site
  // keeps its single application.
  spec.description = "Portal 2";
  spec.ipAddress = "10.0.0.5";
  spec.port = "";
  spec.sslPort = "443";
  spec.unlimitedConnections = true;
  spec.logging = true;
  ASSERT_TRUE(admin.CreateSite(spec));
  EXPECT_EQ(sites->items.size(), 3u);
  EXPECT_EQ(*site->Find("name"), "Portal 2");
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(*bindings[0]->Find("bindingInformation"), "*:8080:portal.example") << "no port: kept";
  EXPECT_EQ(*bindings[1]->Find("bindingInformation"), "10.0.0.5:443:portal.example");
  EXPECT_EQ(*site->children["limits"]->Find("maxConnections"), "4294967295");
  EXPECT_EQ(site->items.size(), 1u);

  // When the commit fails, CreateSite returns false.
  config.commitWorks = false;
  spec.siteIndex = "9";
  EXPECT_FALSE(admin.CreateSite(spec));
}

TEST_F(IisConfigAdminTest, CreateFolders) {
  config.open = true;
  auto pools = config.Define("system.applicationHost/applicationPools", kAppHost, {}, true);
  pools->items = {Node("add", {{"name", "ApiPool"}, {"managedRuntimeVersion", "v2.0"}})};
  std::string folderPath = std::string(kAppHost) + "/Default Web Site/docs";
  auto statics = config.Define("system.webServer/staticContent", folderPath,
                               {{"enableDocFooter", "false"}, {"defaultDocFooter", ""}}, true);
  statics->items = {Node("mimeMap", {{"fileExtension", ".log"}, {"mimeType", "text/x-old"}})};

  // "docs" becomes a virtual directory "/docs" below the root application of site 1, with no
  // application of its own. Its sections are written at the folder path.
  IisFolderSpec spec;
  spec.folder = "docs";
  spec.siteIndex = 1;
  spec.physicalPath = "C:\\docs";
  spec.read = true;
  spec.readSource = true;
  spec.executePermission = 2;
  spec.defaultDocumentEnabled = true;
  spec.defaultDocuments = "index.htm,readme.htm";
  spec.documentFooter = "C:\\footer.htm";
  spec.anonymousAccess = true;
  // Each entry is an extension with an optional "=type". ".log" replaces the existing map for that
  // extension, and ".dat" without a type gets an empty mimeType.
  spec.mimeMap = ".log=text/plain,.dat";
  ASSERT_TRUE(admin.CreateFolder(spec));
  auto root = Site("1")->items[0];
  ASSERT_EQ(root->items.size(), 2u);
  EXPECT_EQ(*root->items[1]->Find("path"), "/docs");
  EXPECT_EQ(*root->items[1]->Find("physicalPath"), "C:\\docs");
  // read and readSource give Read and Source, and executePermission 2 adds both Script and
  // Execute.
  EXPECT_EQ(*config.At("system.webServer/handlers", folderPath)->Find("accessPolicy"), "Read, Source, Script, Execute");
  auto docs = config.At("system.webServer/defaultDocument", folderPath);
  EXPECT_EQ(*docs->Find("enabled"), "true");
  ASSERT_EQ(docs->children["files"]->items.size(), 2u);
  EXPECT_EQ(*docs->children["files"]->items[1]->Find("value"), "readme.htm");
  // A non-empty footer path turns enableDocFooter on and stores the path.
  EXPECT_EQ(*statics->Find("enableDocFooter"), "true");
  EXPECT_EQ(*statics->Find("defaultDocFooter"), "C:\\footer.htm");
  ASSERT_EQ(statics->items.size(), 2u) << "the old map of .log replaced";
  EXPECT_EQ(*statics->items[0]->Find("mimeType"), "text/plain");
  EXPECT_EQ(*statics->items[1]->Find("fileExtension"), ".dat");
  EXPECT_EQ(*statics->items[1]->Find("mimeType"), "");
  // anonymousAccess enables anonymous authentication, and basic authentication is written as
  // disabled.
  EXPECT_EQ(*config.At("system.webServer/security/authentication/anonymousAuthentication", folderPath)->Find("enabled"),
            "true");
  EXPECT_EQ(*config.At("system.webServer/security/authentication/basicAuthentication", folderPath)->Find("enabled"),
            "false");
  EXPECT_EQ(*config.At("system.webServer/httpLogging", folderPath)->Find("dontLog"), "true");

  // An application in its own pool: the pool is made with the runtime asked for.
  spec.folder = "svc";
  // applicationMode 2 with a pool makes "svc" a site-level application, next to "/", with its own
  // root virtual directory "/". A missing SvcPool is added with runtime v4.0 and autoStart true.
  // executePermission 0 with the read flags off gives accessPolicy "None".
  spec.applicationMode = 2;
  spec.applicationPool = "SvcPool";
  spec.runtime = AspNetRuntime::V40;
  spec.executePermission = 0;
  spec.read = spec.readSource = false;
  ASSERT_TRUE(admin.CreateFolder(spec));
  ASSERT_EQ(Site("1")->items.size(), 2u);
  auto app = Site("1")->items[1];
  EXPECT_EQ(*app->Find("path"), "/svc");
  EXPECT_EQ(*app->Find("applicationPool"), "SvcPool");
  EXPECT_EQ(*app->items[0]->Find("path"), "/");
  ASSERT_EQ(pools->items.size(), 2u);
  EXPECT_EQ(*pools->items[1]->Find("managedRuntimeVersion"), "v4.0");
  EXPECT_EQ(*pools->items[1]->Find("autoStart"), "true");
  EXPECT_EQ(*config.At("system.webServer/handlers", std::string(kAppHost) + "/Default Web Site/svc")
                 ->Find("accessPolicy"),
            "None");

  // A folder on a site that does not exist fails.
  spec.siteIndex = 9;
  EXPECT_FALSE(admin.CreateFolder(spec)) << "a site that does not exist";
}

TEST_F(IisConfigAdminTest, DeleteFoldersAndSites) {
  // Folder names are accepted with or without slashes: "api" removes the application "/api", and
  // "/img/" removes the virtual directory below the root application.
  EXPECT_TRUE(admin.DeleteFolder(2, "api"));
  EXPECT_EQ(Site("2")->items.size(), 1u);
  EXPECT_TRUE(admin.DeleteFolder(2, "/img/"));
  EXPECT_EQ(Site("2")->items[0]->items.size(), 1u);
  EXPECT_FALSE(admin.DeleteFolder(2, "img")) << "already gone";
  EXPECT_FALSE(admin.DeleteFolder(2, "")) << "the root goes with the site only";
  EXPECT_TRUE(admin.DeleteSite(2));
  EXPECT_FALSE(Site("2"));
  EXPECT_FALSE(admin.DeleteSite(2));
  // One commit per successful delete; the three failed calls commit nothing.
  EXPECT_EQ(config.commits, 3);
}

// Actions 0 and 3 run "start", action 1 runs "stop", and 2 or any unknown action runs nothing and
// returns false. The tool is appcmd.exe under system32\inetsrv of the Windows directory. The
// command line repeats its quoted path, then the verb, "site", and the site's name quoted with any
// inner quotes backslash-escaped.
TEST_F(IisConfigAdminTest, ControlSiteRunsTheCommandLineTool) {
  struct Case {
    int action;
    bool runs;
    const char* verb;
  } cases[] = {{0, true, "start"}, {1, true, "stop"}, {3, true, "start"}, {2, false, ""}, {7, false, ""}};
  for (const Case& c : cases) {
    runner.runs.clear();
    EXPECT_EQ(admin.ControlSite(2, c.action), c.runs) << c.action;
    ASSERT_EQ(runner.runs.size(), c.runs ? 1u : 0u) << c.action;
    if (!c.runs) continue;
    EXPECT_EQ(runner.runs[0].first, "C:\\Windows\\system32\\inetsrv\\appcmd.exe");
    // The quote inside the site's name stays inside its argument.
    EXPECT_EQ(runner.runs[0].second, "\"C:\\Windows\\system32\\inetsrv\\appcmd.exe\" " + std::string(c.verb) +
                                         " site \"Shop \\\"Main\\\"\"");
  }
  // A nonzero exit code makes ControlSite return false. A site id that does not exist also returns
  // false.
  runner.exitCode = 1;
  EXPECT_FALSE(admin.ControlSite(1, 0));
  EXPECT_FALSE(admin.ControlSite(8, 0)) << "a site that does not exist";
}

TEST_F(IisConfigAdminTest, AnonymousUserAndSiteState) {
  // AnonymousUser reads userName from anonymousAuthentication at kAppHost, giving "" while that
  // section is absent.
  EXPECT_EQ(admin.AnonymousUser(), "");
  config.Define("system.webServer/security/authentication/anonymousAuthentication", kAppHost,
                {{"enabled", "true"}, {"userName", "IUSR"}});
  EXPECT_EQ(admin.AnonymousUser(), "IUSR");
  // SiteState returns the site's state attribute as a number, and -1 for an unknown site.
  EXPECT_EQ(admin.SiteState(1), 2);
  EXPECT_EQ(admin.SiteState(5), -1);
}

// The result is hours, minutes and seconds with two digits each. Past one day a "d." prefix is
// added: 90061 s is 1 day and 3661 s, so "1.01:01:01". Negative input is clamped to zero.
TEST(IisTimeSpanTest, Seconds) {
  EXPECT_EQ(IisTimeSpan(0), "00:00:00");
  EXPECT_EQ(IisTimeSpan(120), "00:02:00");
  EXPECT_EQ(IisTimeSpan(86399), "23:59:59");
  EXPECT_EQ(IisTimeSpan(90061), "1.01:01:01");
  EXPECT_EQ(IisTimeSpan(-5), "00:00:00");
}

}  // namespace
}  // namespace qm
