// The HTTP client transport, over WinINet: a HEAD request for the size, then a
// GET that continues a partial archive from 2048 bytes before its end when the
// server answers with that very range, and otherwise writes the file again
// from its start. User name and password of the URL go to the connection, the
// proxy's to the request; nothing of them reaches a progress text.
#include <windows.h>
#include <wininet.h>

#include <memory>
#include <vector>

#include "media/http_resume.h"
#include "media/media_services_win32.h"
#include "media/url_credentials.h"
#include "script/text.h"
#include "ui/messages/download_progress_text.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/handles.h"

namespace qm::media {

namespace {

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible)";
// Both the size of Receive's buffer and the most one InternetReadFile call may return: 65536
// bytes.
constexpr DWORD kChunk = 64 * 1024;
// How long a connection attempt may take when no time-out is set: a server that
// never answers must not keep a cancelled download waiting.
constexpr DWORD kDefaultConnectSeconds = 20;

// The WinINet functions, from the system folder.
struct WinInet {
  win32::Library library = win32::Library::LoadSystem("wininet.dll");
  decltype(&::InternetOpenA) open = library.Function<decltype(&::InternetOpenA)>("InternetOpenA");
  decltype(&::InternetConnectA) connect = library.Function<decltype(&::InternetConnectA)>("InternetConnectA");
  decltype(&::HttpOpenRequestA) openRequest = library.Function<decltype(&::HttpOpenRequestA)>("HttpOpenRequestA");
  decltype(&::HttpSendRequestA) sendRequest = library.Function<decltype(&::HttpSendRequestA)>("HttpSendRequestA");
  decltype(&::HttpQueryInfoA) queryInfo = library.Function<decltype(&::HttpQueryInfoA)>("HttpQueryInfoA");
  decltype(&::InternetReadFile) readFile = library.Function<decltype(&::InternetReadFile)>("InternetReadFile");
  decltype(&::InternetSetOptionA) setOption = library.Function<decltype(&::InternetSetOptionA)>("InternetSetOptionA");
  decltype(&::InternetCrackUrlA) crackUrl = library.Function<decltype(&::InternetCrackUrlA)>("InternetCrackUrlA");
  decltype(&::InternetCloseHandle) close =
      library.Function<decltype(&::InternetCloseHandle)>("InternetCloseHandle");

  // True only when all nine entry points were found. Open and SetHttpTimeouts test it first, so a
  // partial wininet.dll fails the download instead of calling through null.
  bool Complete() const {
    return open && connect && openRequest && sendRequest && queryInfo && readFile && setOption && crackUrl && close;
  }
};

// A function-local static: the library is loaded on first use, once per process, and stays loaded,
// so handle destructors can still reach close.
const WinInet& Functions() {
  static WinInet functions;
  return functions;
}

// An Internet handle, closed once.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (handle_) Functions().close(handle_);
  }
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// Returns empty text when the query fails, the header is absent or it exceeds the 511 usable
// bytes, and the parsers read empty text as no value. On success size holds the written length
// without terminator.
std::string QueryText(HINTERNET request, DWORD what) {
  char buffer[512] = {};
  DWORD size = sizeof buffer - 1;
  DWORD index = 0;
  if (!Functions().queryInfo(request, what, buffer, &size, &index)) return {};
  return std::string(buffer, size);
}

// Yields 0 when the status cannot be read; Run and JudgeRangeAnswer both treat 0 as failure.
int Status(HINTERNET request) {
  DWORD status = 0, size = sizeof status, index = 0;
  if (!Functions().queryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index))
    return 0;
  return static_cast<int>(status);
}

struct Target {
  std::string host;
  INTERNET_PORT port = 0;
  std::string path;
  bool secure = false;
};

bool Crack(const std::string& url, Target& target) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::vector<char> path(url.size() + 1), extra(url.size() + 1);
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!Functions().crackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  target.host = host;
  target.port = parts.nPort;
  target.path = std::string(path.data()) + extra.data();
  if (target.path.empty()) target.path = "/";
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

// One download. Open sets up session and connection, each Send makes one request on that
// connection, and Receive writes one answer to the target file. It holds references to request and
// callback, so it must not outlive them.
class HttpDownload {
 public:
  HttpDownload(const DownloadRequest& request, const DownloadProgress& progress)
      : request_(request), progress_(progress) {}

  bool Run();

 private:
  bool Open();
  // Sends a request; the handle is empty when it could not be sent.
  std::unique_ptr<InternetHandle> Send(const char* verb, const std::string& headers);
  bool Receive(HINTERNET response, uint64_t start, std::optional<uint64_t> expected);

  const DownloadRequest& request_;
  const DownloadProgress& progress_;
  // Declared before connection_, so reverse destruction closes the connection before its session.
  std::unique_ptr<InternetHandle> session_;
  std::unique_ptr<InternetHandle> connection_;
  Target target_;
};

bool HttpDownload::Open() {
  const WinInet& net = Functions();
  if (!net.Complete()) return false;
  UrlCredentials credentials = SplitCredentials(request_.url);
  if (!Crack(credentials.url, target_)) return false;
  const DownloadSettings& settings = *request_.settings;
  std::string proxy = settings.proxyServer;
  // Server and port join as "server:port", and a port without a server is ignored. Without a
  // server the system's own proxy settings apply.
  if (!proxy.empty() && !settings.proxyPort.empty()) proxy += ":" + settings.proxyPort;
  session_ = std::make_unique<InternetHandle>(net.open(
      kUserAgent, proxy.empty() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PROXY,
      proxy.empty() ? nullptr : proxy.c_str(), nullptr, 0));
  if (!*session_) return false;
  SetHttpTimeouts(session_->get(), request_.timeoutSeconds);
  // The URL's user name and password are the connection's, not the process's.
  std::string user = PercentDecoded(credentials.user), password = PercentDecoded(credentials.password);
  // Null user and password when the URL carried none, so no empty credentials are sent.
  connection_ = std::make_unique<InternetHandle>(net.connect(session_->get(), target_.host.c_str(), target_.port,
                                                             credentials.present ? user.c_str() : nullptr,
                                                             credentials.present ? password.c_str() : nullptr,
                                                             INTERNET_SERVICE_HTTP, 0, 0));
  // Both the decoded and the split password go through Wipe after InternetConnect; the user name
  // is left as it is.
  Wipe(password);
  Wipe(credentials.password);
  return static_cast<bool>(*connection_);
}

// Every failure returns an empty InternetHandle instead of null, so callers can always dereference
// and test it.
std::unique_ptr<InternetHandle> HttpDownload::Send(const char* verb, const std::string& headers) {
  const WinInet& net = Functions();
  const char* accept[] = {"image/gif", "image/x-xbitmap", "image/jpeg", "image/pjpeg", "*/*", nullptr};
  // RELOAD goes to the server instead of the cache, and NO_CACHE_WRITE keeps the archive out of
  // it. SECURE is added for https only.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                (target_.secure ? INTERNET_FLAG_SECURE : 0);
  auto handle = std::make_unique<InternetHandle>(
      net.openRequest(connection_->get(), verb, target_.path.c_str(), "HTTP/1.0", nullptr, accept, flags, 0));
  if (!*handle) return std::make_unique<InternetHandle>();
  // Set on the request too: not every WinINet hands the session's down to it.
  SetHttpTimeouts(handle->get(), request_.timeoutSeconds);
  const DownloadSettings& settings = *request_.settings;
  // Proxy credentials go only on requests when a proxy user is configured; the password is then
  // sent even if empty.
  if (!settings.proxyUser.empty()) {
    net.setOption(handle->get(), INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>(settings.proxyUser.c_str()),
                  static_cast<DWORD>(settings.proxyUser.size()));
    net.setOption(handle->get(), INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>(settings.proxyPassword.c_str()),
                  static_cast<DWORD>(settings.proxyPassword.size()));
  }
  if (!net.sendRequest(handle->get(), headers.empty() ? nullptr : headers.c_str(),
                       headers.empty() ? 0 : static_cast<DWORD>(headers.size()), nullptr, 0))
    return std::make_unique<InternetHandle>();
  return handle;
}

// OPEN_ALWAYS keeps an existing partial file, which is then cut to start. A continued answer
// rewrites the bytes from offset on, and an answer from the start rewrites everything. Others may
// read the file meanwhile.
bool HttpDownload::Receive(HINTERNET response, uint64_t start, std::optional<uint64_t> expected) {
  win32::UniqueHandle file(::CreateFileA(request_.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(start);
  if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get())) return false;
  std::vector<char> buffer(kChunk);
  uint64_t done = start;
  uint64_t total = expected.value_or(0);
  for (;;) {
    DWORD got = 0;
    // A failed read fails the download; zero bytes read ends the answer.
    if (!Functions().readFile(response, buffer.data(), kChunk, &got)) return false;
    if (got == 0) break;
    DWORD written = 0;
    if (!::WriteFile(file.get(), buffer.data(), got, &written, nullptr) || written != got) return false;
    done += got;
    // A callback returning false cancels, and the bytes written so far stay for a later resume.
    if (!progress_(ui::DownloadPercent(done, total), ui::DownloadChunkText(done, total))) return false;
  }
  // A connection that ended early left a partial file: kept to be continued,
  // but not a download.
  return !expected || done == *expected;
}

// HEAD supplies status and a fallback size, then a GET is sent, ranged when a partial file may
// continue, and its answer goes to Receive.
bool HttpDownload::Run() {
  if (!Open()) return false;
  uint64_t partial = 0;
  if (long long size = win32::FileSize(request_.target); size > 0) partial = static_cast<uint64_t>(size);

  std::unique_ptr<InternetHandle> head = Send("HEAD", "");
  if (!*head) return false;
  int status = Status(head->get());
  // An unreadable status or an HTTP error stops before any GET touches the file.
  if (status == 0 || status >= 400) return false;
  std::optional<uint64_t> total = ParseContentLength(QueryText(head->get(), HTTP_QUERY_CONTENT_LENGTH));
  head.reset();

  uint64_t offset = ResumeOffset(partial, request_.settings->resume);
  // At most two GETs: the second follows a Restart and uses offset 0, for which JudgeRangeAnswer
  // never returns Restart.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // An open-ended range: offset 5000 sends "Range: bytes=5000-", and offset 0 sends no header.
    std::string headers = offset > 0 ? "Range: bytes=" + std::to_string(offset) + "-\r\n" : std::string();
    std::unique_ptr<InternetHandle> get = Send("GET", headers);
    if (!*get) return false;
    status = Status(get->get());
    std::string contentRange = QueryText(get->get(), HTTP_QUERY_CONTENT_RANGE);
    switch (JudgeRangeAnswer(status, offset, contentRange)) {
      case RangeAnswer::Continue:
      case RangeAnswer::FromStart: {
        // Only a 206 continues at offset; any other success rewrites the file from byte 0.
        uint64_t start = status == 206 ? offset : 0;
        // The Content-Range total for a 206, otherwise this GET's Content-Length. When neither is
        // there, the HEAD's length is used, and with no length at all any amount is accepted.
        std::optional<uint64_t> expected =
            ExpectedFileSize(status, contentRange, QueryText(get->get(), HTTP_QUERY_CONTENT_LENGTH));
        return Receive(get->get(), start, expected ? expected : total);
      }
      case RangeAnswer::Restart:
        offset = 0;
        continue;
      case RangeAnswer::Failed:
        return false;
    }
  }
  return false;
}

}  // namespace

// The connect time-out is always set, and the receive time-out only for a positive value. 0 gives
// a connect time-out of 20000 ms and leaves receive alone, while 30 sets both to 30000 ms.
void SetHttpTimeouts(void* handle, int timeoutSeconds) {
  if (!Functions().Complete()) return;
  DWORD seconds = timeoutSeconds > 0 ? static_cast<DWORD>(timeoutSeconds) : kDefaultConnectSeconds;
  DWORD connectMs = seconds * 1000u;
  Functions().setOption(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
  if (timeoutSeconds <= 0) return;
  DWORD receiveMs = seconds * 1000u;
  Functions().setOption(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
}

bool HttpClientDownload(const DownloadRequest& request, const DownloadProgress& progress) {
  HttpDownload download(request, progress);
  return download.Run();
}

}  // namespace qm::media
