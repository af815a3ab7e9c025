// The metabase back end over a metabase of plain objects: the object paths it
// opens, the bindings and MIME maps it writes, the first free site index, and the
// failure values when the namespace is missing.
#include "system/iis_metabase.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_automation.h"

namespace qm {
namespace {

using testing::FakeMetabase;
using testing::FakeObject;

// Sites 1 and 3 leave index 2 free. The AppPools container under the service is not a web server,
// so SiteList must skip it.
class IisMetabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site1 = world.AddSite("1", "Default Web Site");
    world.service->Add("IIsApplicationPools", "AppPools");
    site3 = world.AddSite("3", "Intranet");
  }
  // Virtual directories are found by their path below the site, "Root" being the site's own root
  // folder.
  std::shared_ptr<FakeObject> Folder(const std::shared_ptr<FakeObject>& site, const std::string& path) {
    return site->Find("IIsWebVirtualDir", path);
  }

  FakeMetabase world;
  // world is declared first, so it exists when metabase is built from it for the host "localhost".
  IisMetabase metabase{world, "localhost"};
  std::shared_ptr<FakeObject> site1, site3;
};

// Names compare exactly. The first free index is the lowest one not used by a web server: with 1
// and 3 taken, it is 2.
TEST_F(IisMetabaseTest, SitesAndTheirIndexes) {
  EXPECT_EQ(metabase.SiteList(), "Default Web Site$NEWLINE$Intranet") << "web servers only";
  EXPECT_EQ(metabase.SiteIndex("Intranet"), 3);
  EXPECT_EQ(metabase.SiteIndex("intranet"), 0);
  EXPECT_EQ(metabase.FirstFreeSiteIndex(), 2);
}

// The namespace is either not installed or asked of another host. In both cases every call returns
// its failure value: "", 0, -1, nullopt or false. The empty log shows nothing was created, written
// or deleted.
TEST_F(IisMetabaseTest, FailureValuesWithoutTheNamespace) {
  for (bool installed : {false, true}) {
    world.installed = installed;
    IisMetabase other(world, installed ? "otherhost" : "localhost");
    EXPECT_EQ(other.SiteList(), "");
    EXPECT_EQ(other.SiteIndex("Intranet"), 0);
    EXPECT_EQ(other.FirstFreeSiteIndex(), -1);
    EXPECT_FALSE(other.GetProperty({true, false, 1, "", "ServerComment"}));
    EXPECT_FALSE(other.SetProperty({true, false, 1, "", "ServerComment"}, "x"));
    EXPECT_FALSE(other.CreateSite({}));
    EXPECT_FALSE(other.CreateFolder({}));
    EXPECT_FALSE(other.DeleteSite(1));
    EXPECT_FALSE(other.DeleteFolder(1, ""));
    EXPECT_FALSE(other.ControlSite(1, 0));
    EXPECT_EQ(other.AnonymousUser(), "");
  }
  EXPECT_TRUE(world.log.empty());
}

// Site-level reads use the site object whatever folder is named, and folder reads use "Root/" plus
// the folder. Numbers come back as decimal text. A missing folder or property gives nullopt.
TEST_F(IisMetabaseTest, PropertiesOfSitesAndFolders) {
  site1->properties["AspScriptTimeout"] = int32_t{90};
  Folder(site1, "Root")->properties["AccessFlags"] = int32_t{513};
  site1->Add("IIsWebVirtualDir", "Root/app")->properties["AppFriendlyName"] = std::string("App");
  struct Case {
    bool siteLevel;
    const char* folder;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {true, "", "AspScriptTimeout", "90"},
      {true, "app", "AspScriptTimeout", "90"},  // the site itself, whatever the folder
      {false, "", "AccessFlags", "513"},         // the site's root folder
      {false, "app", "AppFriendlyName", "App"},
      {false, "missing", "AppFriendlyName", std::nullopt},
      {false, "", "NoSuchProperty", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(metabase.GetProperty({c.siteLevel, false, 1, c.folder, c.name}), c.value) << c.folder << c.name;
  EXPECT_FALSE(metabase.GetProperty({true, false, 2, "", "ServerComment"})) << "no site 2";

  world.log.clear();
  // A write is a Put on the folder object followed by its SetInfo.
  EXPECT_TRUE(metabase.SetProperty({false, false, 1, "app", "AccessFlags"}, "1"));
  EXPECT_EQ(world.log, (std::vector<std::string>{"Root/app.Put(AccessFlags, 1)", "Root/app.SetInfo()"}));
  // "Root" is prefixed to every folder path, and the empty folder is the root itself.
  EXPECT_EQ(MetabaseFolderPath(""), "Root");
  EXPECT_EQ(MetabaseFolderPath("a/b"), "Root/a/b");
}

// "auto" picks index 2. Bindings are written "ip:port:host", and booleans as "True"/"False".
// unlimitedConnections writes -1 instead of 10. With enableAsp, ASP is enabled on the service and
// committed by the service's SetInfo before the new site's own SetInfo.
TEST_F(IisMetabaseTest, CreateSiteAtTheFirstFreeIndex) {
  IisSiteSpec spec;
  spec.description = "Shop";
  spec.siteIndex = "auto";
  spec.ipAddress = "10.1.2.3";
  spec.hostHeader = "shop.example";
  spec.port = "80";
  spec.sslPort = "443";
  spec.connectionTimeout = 120;
  spec.keepAlive = true;
  spec.logging = true;
  spec.enableAsp = true;
  spec.maxConnections = 10;
  spec.unlimitedConnections = true;
  spec.serverSize = 1;
  ASSERT_TRUE(metabase.CreateSite(spec));
  auto site = world.service->Find("IIsWebServer", "2");
  ASSERT_TRUE(site);
  EXPECT_EQ(site->Text("ServerComment"), "Shop");
  EXPECT_EQ(site->Text("ServerBindings"), "10.1.2.3:80:shop.example");
  EXPECT_EQ(site->Text("SecureBindings"), "10.1.2.3:443:shop.example");
  EXPECT_EQ(site->Text("ConnectionTimeout"), "120");
  EXPECT_EQ(site->Text("AllowKeepAlive"), "True");
  EXPECT_EQ(site->Text("LogType"), "1");
  EXPECT_EQ(site->Text("DontLog"), "False");
  EXPECT_EQ(site->Text("MaxConnections"), "-1");
  EXPECT_EQ(site->Text("ServerSize"), "1");
  EXPECT_EQ(world.log, (std::vector<std::string>{"w3svc.Create(IIsWebServer, 2)",
                                                 "w3svc.EnableWebServiceExtension(ASP)", "w3svc.SetInfo()",
                                                 "2.SetInfo()"}));

  // An existing site is updated; without ports its bindings stay.
  world.log.clear();
  // Site 3 is updated in place. Without ports its ServerBindings stay unset, logging off writes
  // LogType 0 and leaves DontLog alone, and maxConnections 10 is written as is. enableExecutables
  // enables "*.exe" as an extension file.
  spec.siteIndex = "3";
  spec.port = spec.sslPort = "";
  spec.logging = spec.enableAsp = spec.unlimitedConnections = false;
  spec.enableExecutables = true;
  ASSERT_TRUE(metabase.CreateSite(spec));
  EXPECT_EQ(site3->Text("ServerBindings"), "(unset)");
  EXPECT_EQ(site3->Text("LogType"), "0");
  EXPECT_EQ(site3->Text("DontLog"), "(unset)");
  EXPECT_EQ(site3->Text("MaxConnections"), "10");
  EXPECT_EQ(world.log, (std::vector<std::string>{"w3svc.EnableExtensionFile(*.exe)", "w3svc.SetInfo()",
                                                 "3.SetInfo()"}));

  // Extensions the server cannot enable do not stop the site; a failed SetInfo does.
  world.service->failing = {"EnableExtensionFile"};
  // A failing EnableExtensionFile is tolerated, but a failing SetInfo on the site makes CreateSite
  // return false.
  EXPECT_TRUE(metabase.CreateSite(spec));
  site3->failing = {"SetInfo"};
  EXPECT_FALSE(metabase.CreateSite(spec));
}

// The log shows the order: create the virtual directory, create and commit the pool under
// AppPools, then AppCreate2 with model 1 for mode 3 and a commit. MimeMap is then read, extended
// and committed once per entry, so the array goes from 1 to 2 items. logVisits false gives DontLog
// True. windowsAuthentication sets AuthNTLM and clears AuthAnonymous. An empty footer writes
// EnableDocFooter False.
TEST_F(IisMetabaseTest, CreateFolderWithPoolApplicationAndMimeMap) {
  auto pools = world.service->Find("IIsApplicationPools", "AppPools");
  IisFolderSpec spec;
  spec.folder = "shop/app";
  spec.siteIndex = 1;
  spec.physicalPath = "C:\\shop";
  spec.read = true;
  spec.logVisits = false;
  spec.contentIndexed = true;
  spec.applicationMode = 3;
  spec.applicationPool = "ShopPool";
  spec.executePermission = 1;
  spec.defaultDocumentEnabled = true;
  spec.defaultDocuments = "index.htm,default.asp";
  spec.documentFooter = "";
  spec.windowsAuthentication = true;
  spec.mimeMap = ".log=text/plain,.bin";
  ASSERT_TRUE(metabase.CreateFolder(spec));
  auto folder = Folder(site1, "Root/shop/app");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Text("Path"), "C:\\shop");
  EXPECT_EQ(folder->Text("AccessRead"), "True");
  EXPECT_EQ(folder->Text("AccessWrite"), "False");
  EXPECT_EQ(folder->Text("DontLog"), "True");
  EXPECT_EQ(folder->Text("ContentIndexed"), "True");
  EXPECT_EQ(folder->Text("AppPoolId"), "ShopPool");
  EXPECT_EQ(folder->Text("AppFriendlyName"), "shop/app");
  EXPECT_EQ(folder->Text("AccessScript"), "True");
  EXPECT_EQ(folder->Text("AccessExecute"), "False");
  EXPECT_EQ(folder->Text("DefaultDoc"), "index.htm,default.asp");
  EXPECT_EQ(folder->Text("EnableDocFooter"), "False");
  EXPECT_EQ(folder->Text("AuthNTLM"), "True");
  EXPECT_EQ(folder->Text("AuthAnonymous"), "False");
  const auto* map = folder->properties["MimeMap"].Array();
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 2u);
  auto second = std::static_pointer_cast<FakeObject>(*(*map)[1].Object());
  EXPECT_EQ(second->Text("Extension"), ".bin");
  EXPECT_EQ(second->Text("MimeType"), "");
  EXPECT_TRUE(pools->Find("IIsApplicationPool", "ShopPool"));
  EXPECT_EQ(world.log, (std::vector<std::string>{
                           "1.Create(IIsWebVirtualDir, Root/shop/app)",
                           "AppPools.Create(IIsApplicationPool, ShopPool)",
                           "ShopPool.SetInfo()",
                           "Root/shop/app.AppCreate2(1)",
                           "Root/shop/app.SetInfo()",
                           "Root/shop/app.Get(MimeMap)",
                           "Root/shop/app.Put(MimeMap, [1 items])",
                           "Root/shop/app.SetInfo()",
                           "Root/shop/app.Get(MimeMap)",
                           "Root/shop/app.Put(MimeMap, [2 items])",
                           "Root/shop/app.SetInfo()",
                       }));
}

TEST_F(IisMetabaseTest, FolderDetails) {
  // Application modes map to the process models 0 (in-process), 2 (pooled) and 1.
  for (auto [mode, model] : {std::pair{1, "0"}, {2, "2"}, {3, "1"}}) {
    world.log.clear();
    IisFolderSpec spec;
    spec.siteIndex = 3;
    spec.folder = "f";
    spec.applicationMode = mode;
    ASSERT_TRUE(metabase.CreateFolder(spec));
    std::string call = "Root/f.AppCreate2(" + std::string(model) + ")";
    // The call is looked for anywhere in the log, since only the process model matters here.
    EXPECT_NE(std::find(world.log.begin(), world.log.end(), call), world.log.end()) << mode;
  }
  // The site's root, a footer, scripts and executables, and a pool that cannot be
  // made (left out).
  world.service->Find("IIsApplicationPools", "AppPools")->failing = {"Create"};
  // An empty folder targets the site's Root. The pool's failed Create leaves AppPoolId unset, yet
  // CreateFolder still succeeds. With no application mode set, no application is made, so
  // AppFriendlyName stays unset.
  IisFolderSpec spec;
  spec.siteIndex = 3;
  spec.applicationPool = "Broken";
  spec.executePermission = 2;
  spec.documentFooter = "C:\\foot.htm";
  ASSERT_TRUE(metabase.CreateFolder(spec));
  auto root = Folder(site3, "Root");
  EXPECT_EQ(root->Text("AppPoolId"), "(unset)");
  EXPECT_EQ(root->Text("AccessExecute"), "True");
  EXPECT_EQ(root->Text("EnableDocFooter"), "True");
  EXPECT_EQ(root->Text("DefaultDocFooter"), "C:\\foot.htm");
  EXPECT_EQ(root->Text("AppFriendlyName"), "(unset)") << "no application";

  spec.siteIndex = 2;
  EXPECT_FALSE(metabase.CreateFolder(spec)) << "no site 2";
}

TEST_F(IisMetabaseTest, DeleteAndControl) {
  site1->Add("IIsWebVirtualDir", "Root/old");
  site1->properties["Status"] = int32_t{2};
  // Deleting removes the virtual directory object, and a second delete of the same folder fails.
  EXPECT_TRUE(metabase.DeleteFolder(1, "old"));
  EXPECT_FALSE(Folder(site1, "Root/old"));
  EXPECT_FALSE(metabase.DeleteFolder(1, "old"));

  struct Case {
    int action;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {"1.Start()"}},
      {1, {"1.Stop()"}},
      {2, {"1.Start()", "1.Pause()"}},
      {3, {"1.Start()", "1.Continue()"}},
      {4, {}},
  };
  // Site 1 has Status 2. Pause and Continue are each preceded by Start, and action 4 makes no
  // call.
  for (const Case& c : cases) {
    world.log.clear();
    metabase.ControlSite(1, c.action);
    EXPECT_EQ(world.log, c.calls) << c.action;
  }
  world.log.clear();
  // Site 3 has no Status property, so ControlSite fails before calling anything on it.
  EXPECT_FALSE(metabase.ControlSite(3, 0)) << "a site whose status cannot be read";
  EXPECT_TRUE(world.log.empty());

  // DeleteSite removes the web server object, and a second delete of the same index fails.
  EXPECT_TRUE(metabase.DeleteSite(3));
  EXPECT_FALSE(world.service->Find("IIsWebServer", "3"));
  EXPECT_FALSE(metabase.DeleteSite(3));
}

// AnonymousUser creates a web server at the first free index and commits it. It reads the
// inherited user name from that server and then deletes it, so no site is left behind.
TEST_F(IisMetabaseTest, AnonymousUserFromATemporarySite) {
  EXPECT_EQ(metabase.AnonymousUser(), "IUSR_BOX") << "the inherited default";
  EXPECT_EQ(world.log, (std::vector<std::string>{"w3svc.Create(IIsWebServer, 2)", "2.SetInfo()",
                                                 "w3svc.Delete(IIsWebServer, 2)"}));
  EXPECT_FALSE(world.service->Find("IIsWebServer", "2")) << "the temporary site is gone";
}

}  // namespace
}  // namespace qm
