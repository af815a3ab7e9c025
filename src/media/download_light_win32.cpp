// The light transport: the system's URL download functions (urlmon), which
// fetch into the system's cache; the cache file is then copied to the archive.
// The receive time-out is set in the user's Internet settings for the download
// only. Credentials stay in the URL, where these functions take them (the
// process-wide credential options are refused under some systems); the status
// texts shown while downloading never carry them.
#include <windows.h>
#include <urlmon.h>

#include <atomic>
#include <mutex>

#include "media/media_services_win32.h"
#include "media/receive_timeout.h"
#include "media/url_credentials.h"
#include "script/text.h"
#include "ui/messages/download_progress_text.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/system_library.h"
#include "win32/text.h"

namespace qm::media {

namespace {

constexpr ULONG kMaxStatus = 33;
constexpr ULONG kCacheFileNameAvailable = 14;

using DownloadToCacheFile = HRESULT(WINAPI*)(LPUNKNOWN, LPCSTR, LPSTR, DWORD, DWORD, LPBINDSTATUSCALLBACK);

// The cache file of the latest light download, deleted when a download starts
// anew instead of resuming.
std::mutex lastCacheFileLock;
std::string lastCacheFile;

// The bind-status callback handed to the system for one download: it turns
// the system's progress into the download's progress and learns the HTTP
// status of the answer, which the system itself does not always report.
class BindCallback : public IBindStatusCallback, public IHttpNegotiate {
 public:
  BindCallback(const DownloadProgress& progress, const UrlCredentials& credentials)
      : progress_(progress), credentials_(credentials) {}

  bool Stopped() const { return stopped_; }
  DWORD ResponseCode() const { return responseCode_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
      *object = static_cast<IBindStatusCallback*>(this);
    } else if (IsEqualIID(riid, IID_IHttpNegotiate)) {
      *object = static_cast<IHttpNegotiate*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IBindStatusCallback
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG position, ULONG maximum, ULONG status, LPCWSTR statusText) override {
    if (stopped_) return E_ABORT;
    try {
      if (status > kMaxStatus) status = 0;
      std::string detail = statusText ? win32::Narrow(statusText) : std::string();
      if (status == kCacheFileNameAvailable) {
        std::lock_guard<std::mutex> hold(lastCacheFileLock);
        lastCacheFile = detail;
      }
      detail = WithoutCredentials(detail, credentials_);
      int percent = maximum > 0 ? ui::DownloadPercent(position, maximum) : 0;
      if (!progress_(percent, ui::DownloadStatusText(static_cast<int>(status), detail, position, maximum))) {
        // Some systems go on after an abort; the download then reports no more.
        stopped_ = true;
        return E_ABORT;
      }
      return S_OK;
    } catch (...) {
      stopped_ = true;
      return E_ABORT;
    }
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

  // IHttpNegotiate
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override {
    if (additionalHeaders) *additionalHeaders = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override {
    responseCode_ = code;
    if (additionalHeaders) *additionalHeaders = nullptr;
    return S_OK;
  }

 private:
  const DownloadProgress& progress_;
  const UrlCredentials& credentials_;
  std::atomic<ULONG> references_{1};
  bool stopped_ = false;
  DWORD responseCode_ = 0;
};

class ErrorModeScope {
 public:
  ErrorModeScope() : previous_(::SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~ErrorModeScope() { ::SetErrorMode(previous_); }
  ErrorModeScope(const ErrorModeScope&) = delete;
  ErrorModeScope& operator=(const ErrorModeScope&) = delete;

 private:
  UINT previous_;
};

}  // namespace

bool LightDownload(const DownloadRequest& request, const DownloadProgress& progress, bool& available) {
  ReceiveTimeoutScope timeout(InternetSettingsTimeout(), request.timeoutSeconds);
  available = true;
  win32::ComScope com;
  ErrorModeScope errorMode;
  win32::Library urlmon = win32::LoadSystemLibrary("urlmon.dll");
  auto toCacheFile = urlmon.Function<DownloadToCacheFile>("URLDownloadToCacheFileA");
  if (!toCacheFile || !urlmon.Function<void*>("URLDownloadToFileA")) {
    available = false;
    return false;
  }
  if (!request.settings->resume) {
    std::lock_guard<std::mutex> hold(lastCacheFileLock);
    if (!lastCacheFile.empty()) ::DeleteFileA(lastCacheFile.c_str());
  }

  UrlCredentials credentials = SplitCredentials(request.url);
  // A COM object: the system may hold it until it lets go, so it lives on the heap.
  win32::ComPtr<BindCallback> callback;
  *callback.Put() = new BindCallback(progress, credentials);
  char cacheFile[MAX_PATH + 1] = {};
  HRESULT result = toCacheFile(nullptr, request.url.c_str(), cacheFile, MAX_PATH, 0, callback.get());
  Wipe(credentials.password);
  if (result != S_OK || callback->Stopped()) return false;
  // A page the server sent for an error is not the archive; nor is nothing.
  if (callback->ResponseCode() >= 400) return false;
  {
    std::lock_guard<std::mutex> hold(lastCacheFileLock);
    lastCacheFile = cacheFile;
  }
  if (win32::FileSize(cacheFile) <= 0) return false;
  if (!EqualsNoCase(cacheFile, request.target)) {
    ::SetFileAttributesA(request.target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(request.target.c_str());
    win32::ForceDirectories(ExtractFileDir(request.target));
    if (!::CopyFileA(cacheFile, request.target.c_str(), FALSE)) return false;
  }
  return true;
}

void ForgetLightDownload(const std::string& url) {
  win32::Library wininet = win32::LoadSystemLibrary("wininet.dll");
  if (auto remove = wininet.Function<BOOL(WINAPI*)(LPCSTR)>("DeleteUrlCacheEntryA")) remove(url.c_str());
  std::lock_guard<std::mutex> hold(lastCacheFileLock);
  if (!lastCacheFile.empty()) ::DeleteFileA(lastCacheFile.c_str());
  lastCacheFile.clear();
}

}  // namespace qm::media
