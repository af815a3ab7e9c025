// Media provisioning under Wine with the engine's own services against a real
// web server (started by tests/e2e/media_test.sh, which passes its address and
// the archives' digests in the environment). Without a server the tests skip.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "media/media_services_win32.h"
#include "media/provision.h"
#include "media/scrambled_password.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "script_text.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace qm::media {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

constexpr const char* kRevision = "{5E2A7C10-0000-4000-8000-0000000000AA}";

// One provisioning of the block WEB1 (archive made by 7zz, password "pw",
// holding WEB1\app.txt and WEB1\docs\readme.txt).
struct MediaServerTest : ::testing::Test {
  std::string server = Env("QM_MEDIA_URL");  // http://127.0.0.1:port
  std::string digest = Env("QM_MEDIA_SHA256");
  std::string root = "C:\\media-test\\";
  TVariableManager vars;
  qm::testing::TestScript source;
  CompiledScript script;
  MediaRun run;

  void SetUp() override {
    if (server.empty()) GTEST_SKIP() << "no web server (run by tests/e2e/media_test.sh)";
    win32::DeleteTree(root);
    win32::ForceDirectories(root + "setup");
    source.layout = 2;
    source.webMediaPasswords = {"WEB1", *Scramble("pw")};
    source.webMediaDigests = {"WEB1", digest};
    for (auto [name, value] : {std::pair<const char*, std::string>{"REVISIONCODE", kRevision},
                               {"ALLUSERS", "TRUE"}, {"EXEDIR", root + "setup\\"}, {"REMOVE", "FALSE"},
                               {"KUVO_COMPRESS_INSTALLER_CACHE", "TRUE"}, {"KUVO_IsCancelled", "FALSE"}})
      vars.Put(name, value);
    script = ParseScript(source.Text());
  }
  void TearDown() override { win32::DeleteTree(root); }

  std::string DataFolder(bool allUsers = true) const {
    return root + (allUsers ? "all\\" : "user\\") + kRevision + "\\";
  }
  void Declare(const std::string& urls) { run.block = MakeWebMediaBlock(script, "WEB1", urls, DataFolder()); }

  std::optional<std::string> Provide(const std::string& media = "WEB1\\") {
    MediaContext context(vars, script);
    context.silent = true;
    context.sourceDataFolder = root + "setup\\data\\";
    context.cacheBase = [this](bool allUsers) { return root + (allUsers ? "all\\" : "user\\"); };
    context.downloadTimeout = 10;
    MediaServices services = EngineMediaServices();
    services.retryDelayMs = 100;
    return Provision(context, run, services, media);
  }
};

TEST_F(MediaServerTest, DownloadsVerifiesAndExtracts) {
  Declare(server + "/web/WEB1.7zip");
  auto error = Provide();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(ReadFile(DataFolder() + "WEB1\\app.txt"), "the application\n");
  EXPECT_EQ(ReadFile(DataFolder() + "WEB1\\docs\\readme.txt"), "read me\n");
  EXPECT_TRUE(win32::FileExists(DataFolder() + "WEB1\\" + kRevision));
  EXPECT_FALSE(win32::FileExists(DataFolder() + "WEB1.7zip"));
  EXPECT_EQ(vars.Get("DATADIR"), DataFolder());
}

TEST_F(MediaServerTest, TheSecondUrlAfterANotFound) {
  Declare(server + "/missing/WEB1.7zip\r\n" + server + "/web/WEB1.7zip");
  auto error = Provide();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(ReadFile(DataFolder() + "WEB1\\app.txt"), "the application\n");
}

TEST_F(MediaServerTest, ANotFoundIsAFailureOfBothTransports) {
  DownloadSettings settings;
  DownloadRequest request{server + "/missing/WEB1.7zip", root + "light.7zip", &settings, 10};
  DownloadProgress progress = [](int, const std::string&) { return true; };
  bool available = true;
  EXPECT_FALSE(LightDownload(request, progress, available));
  EXPECT_TRUE(available);
  request.target = root + "http.7zip";
  EXPECT_FALSE(HttpClientDownload(request, progress));
}

TEST_F(MediaServerTest, CredentialsInTheUrlReachTheServerButNoText) {
  std::vector<std::string> texts;
  DownloadProgress progress = [&](int, const std::string& text) {
    texts.push_back(text);
    return true;
  };
  std::string base = server.substr(0, 7) + "ann:s3cret@" + server.substr(7);
  DownloadSettings settings;
  for (bool light : {true, false}) {
    std::string target = root + (light ? "light.7zip" : "http.7zip");
    DownloadRequest request{base + "/private/web/WEB1.7zip", target, &settings, 10};
    bool available = true;
    EXPECT_TRUE(light ? LightDownload(request, progress, available) : HttpClientDownload(request, progress))
        << (light ? "light" : "http client");
    EXPECT_EQ(FileSha256(target).value_or(""), digest);
    request.url = server.substr(0, 7) + "ann:wrong@" + server.substr(7) + "/private/web/WEB1.7zip";
    request.target = root + "denied.7zip";
    EXPECT_FALSE(light ? LightDownload(request, progress, available) : HttpClientDownload(request, progress))
        << (light ? "light" : "http client");
  }
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("wrong"), std::string::npos) << text;
  }
}

TEST_F(MediaServerTest, AnArchiveThatIsNotTheRecordedOneIsRefused) {
  source.webMediaDigests = {"WEB1", std::string(64, '0')};
  script = ParseScript(source.Text());
  Declare(server + "/web/WEB1.7zip");
  auto error = Provide();
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to download installation data from the web");
  EXPECT_FALSE(win32::FolderExists(DataFolder() + "WEB1"));
  EXPECT_FALSE(win32::FileExists(DataFolder() + "WEB1.7zip"));
  EXPECT_FALSE(win32::PathExists(root + "all\\" + kRevision + "\\WEB1\\app.txt"));
}

TEST_F(MediaServerTest, TheCacheMovesWhenAllUsersChanges) {
  Declare(server + "/web/WEB1.7zip");
  ASSERT_FALSE(Provide());
  vars.Put("ALLUSERS", "FALSE");
  Declare(server + "/missing/WEB1.7zip");  // the moved folder needs no download
  auto error = Provide();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(vars.Get("DATADIR"), DataFolder(false));
  EXPECT_EQ(ReadFile(DataFolder(false) + "WEB1\\app.txt"), "the application\n");
  EXPECT_TRUE(win32::FileExists(DataFolder(false) + "WEB1\\" + kRevision));
  EXPECT_FALSE(win32::FolderExists(DataFolder(true) + "WEB1"));
}

TEST_F(MediaServerTest, TheHttpClientContinuesAPartialArchive) {
  std::string whole = ReadFile(Env("QM_MEDIA_ARCHIVE"));
  ASSERT_GT(whole.size(), 5000u);
  std::string target = root + "partial.7zip";
  {
    std::ofstream partial(target, std::ios::binary);
    partial << whole.substr(0, 5000);
  }
  DownloadSettings settings;
  DownloadRequest request{server + "/big/WEB1.7zip", target, &settings, 10};
  EXPECT_TRUE(HttpClientDownload(request, [](int, const std::string&) { return true; }));
  EXPECT_EQ(ReadFile(target), whole);  // the server log shows the range from byte 2952
}

TEST_F(MediaServerTest, TheTimeOutIsSetForTheDownloadAndRestored) {
  win32::RegKey key;
  const char* settingsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, settingsKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
  auto read = [&]() -> std::optional<DWORD> {
    DWORD value = 0, size = sizeof value;
    if (::RegQueryValueExA(key.get(), "ReceiveTimeout", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size))
      return std::nullopt;
    return value;
  };
  for (std::optional<DWORD> before : {std::optional<DWORD>(), std::optional<DWORD>(12345)}) {
    if (before)
      ::RegSetValueExA(key.get(), "ReceiveTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*before), sizeof(DWORD));
    else
      ::RegDeleteValueA(key.get(), "ReceiveTimeout");
    std::optional<DWORD> during;
    DownloadSettings settings;
    // The rate-limited folder: the download lasts long enough to be looked at.
    DownloadRequest request{server + "/slow/web/WEB1.7zip", root + "slow.7zip", &settings, 30};
    bool available = true;
    EXPECT_TRUE(LightDownload(request, [&](int, const std::string&) {
      during = read();
      return true;
    }, available));
    EXPECT_EQ(during, 30000u);
    EXPECT_EQ(read(), before);
  }
  ::RegDeleteValueA(key.get(), "ReceiveTimeout");
}

// Connection attempts report no progress a cancel could stop: the session and
// each request carry a bound on them, besides the receive time-out. (Wine's
// WinINet connects with a blocking socket and does not apply the bound; the
// handles are checked here.)
TEST(HttpTimeoutsTest, ConnectionAttemptsAreBoundedWithOrWithoutATimeOut) {
  // The receive time-out in seconds (0: the system's), and the bound in ms.
  for (auto [timeoutSeconds, connectMs] : {std::pair<int, DWORD>{2, 2000}, {30, 30000}, {0, 20000}}) {
    HINTERNET session = ::InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    HINTERNET connection = ::InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = ::HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    for (HINTERNET handle : {session, request}) {
      SetHttpTimeouts(handle, timeoutSeconds);
      DWORD bound = 0, size = sizeof bound;
      ASSERT_TRUE(::InternetQueryOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &bound, &size));
      EXPECT_EQ(bound, connectMs) << timeoutSeconds;
    }
    for (HINTERNET handle : {request, connection, session}) ::InternetCloseHandle(handle);
  }
}

// Run by the test script with a target it watches: it cuts the server's
// connection half-way (its worker is killed and started again), and the next
// pass continues the partial archive.
TEST_F(MediaServerTest, ACutConnectionIsContinuedByTheNextPass) {
  if (Env("QM_MEDIA_CUT").empty()) GTEST_SKIP() << "only with the connection cut by the test script";
  // The HTTP client continues partial files; the test script makes the light
  // transport's functions missing for this run, and watches the archive grow
  // in the data folder.
  source.webMediaDigests = {"WEB1", Env("QM_MEDIA_BIG_SHA256")};
  script = ParseScript(source.Text());
  Declare(server + "/slow/big/WEB1.7zip");
  auto error = Provide();
  ASSERT_FALSE(error) << *error;
  EXPECT_TRUE(ProcessTransportMode().HttpClient());
  EXPECT_EQ(ReadFile(DataFolder() + "WEB1\\app.txt"), "the application\n");
}

}  // namespace
}  // namespace qm::media
