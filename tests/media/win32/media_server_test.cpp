// Media provisioning under Wine with the engine's own services against a real
// web server (started by tests/e2e/media_test.sh, which passes its address and
// the archives' digests in the environment). Without a server the tests skip.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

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

// A listening socket whose queue of connections is full: a further connection
// attempt is never answered, as with a server that has gone away.
class DeafServer {
 public:
  DeafServer() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    // Connections nobody accepts fill the queue.
    for (SOCKET& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long nonBlocking = 1;
      ::ioctlsocket(filler, FIONBIO, &nonBlocking);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ::Sleep(200);
  }
  ~DeafServer() {
    for (SOCKET filler : fillers_) ::closesocket(filler);
    ::closesocket(listener_);
    if (started_) ::WSACleanup();
  }
  int Port() const { return port_; }

 private:
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET fillers_[3] = {INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET};
  int port_ = 0;
};

TEST_F(MediaServerTest, AConnectionThatIsNeverAnsweredIsGivenUp) {
  DeafServer deaf;
  ASSERT_NE(deaf.Port(), 0);
  // The download runs beside the test: one that hangs must not hang the test.
  auto settings = std::make_shared<DownloadSettings>();
  auto request = std::make_shared<DownloadRequest>(
      DownloadRequest{"http://127.0.0.1:" + std::to_string(deaf.Port()) + "/WEB1.7zip", root + "deaf.7zip",
                      settings.get(), 2});
  std::packaged_task<bool()> download([settings, request] {
    return HttpClientDownload(*request, [](int, const std::string&) { return true; });
  });
  std::future<bool> done = download.get_future();
  std::thread(std::move(download)).detach();
  // Far beyond the time-out asked for, far below what an unbounded attempt takes.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the connection attempt was not bounded";
  EXPECT_FALSE(done.get());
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
