// Downloading a web media archive: one pass tries the block's URLs in order
// through the current transport, and passes are repeated (resuming what an
// earlier one left) a few times without asking; after that a person is asked
// through the retry forms, as often as they choose to retry. A silent run, a
// cancel or a "give up" ends with the download error.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/web_media.h"

namespace qm {
class WorkerControl;
}

namespace qm::media {

class MediaFiles;

// One URL to fetch into a target file.
struct DownloadRequest {
  std::string url;
  std::string target;
  const DownloadSettings* settings = nullptr;  // proxy texts and the resume flag
  int timeoutSeconds = 10;                     // receive time-out; 0 leaves the system's
};

// Progress of a download: percent 0 to 100 and a text for the progress display.
// Answers false to stop.
using DownloadProgress = std::function<bool(int percent, const std::string& text)>;

// The two ways of fetching a URL (download_light_win32.cpp, download_http_win32.cpp).
class Transports {
 public:
  virtual ~Transports() = default;
  // The system's URL download functions. available is cleared when they are
  // missing (and the HTTP client takes over for the rest of the process).
  virtual bool Light(const DownloadRequest& request, const DownloadProgress& progress, bool& available) = 0;
  virtual bool HttpClient(const DownloadRequest& request, const DownloadProgress& progress) = 0;
  // A copy the light transport keeps in the system's cache is forgotten, so that
  // the next attempt fetches the URL again (its content was not the archive).
  virtual void ForgetCachedCopy(const std::string& url) { (void)url; }
};

// Which transport downloads: the light one until it reports the system's
// functions missing, then the HTTP client for good (one per process).
class TransportMode {
 public:
  bool HttpClient() const { return httpClient_; }
  void SwitchToHttpClient() { httpClient_ = true; }

 private:
  std::atomic<bool> httpClient_{false};
};
TransportMode& ProcessTransportMode();

// What a download pass runs on.
struct DownloadJob {
  std::vector<std::string> urls;
  std::string target;
  std::string digest;   // expected SHA-256 of the archive (lower-case hex); empty: unchecked
  std::string caption;  // "Downloading Web Media: " + media folder
  DownloadSettings settings;
  int timeoutSeconds = 10;
  int startDelayMs = 0;  // a pass that follows a failed one waits a moment first
};

// One URL through the transport of the current mode.
bool Download(Transports& transports, TransportMode& mode, const DownloadRequest& request,
              const DownloadProgress& progress);

// The body of a download pass (the thread TGrabMedia): each URL in turn until
// one gives the archive; a download whose SHA-256 is not the recorded one is
// deleted and counts as failed.
bool DownloadPass(const DownloadJob& job, Transports& transports, TransportMode& mode, MediaFiles& files,
                  WorkerControl& control);

// The retry forms of a failed download (GUI thread).
class DownloadPrompts {
 public:
  virtual ~DownloadPrompts() = default;
  enum class Retry { Resume, NewCopy, GiveUp };
  // "Retry Download?" offering resume or a new copy (light transport).
  virtual Retry AskRetryDownload() = 0;
  // "Retry Download?" with the proxy settings (HTTP client); true to retry.
  virtual bool AskRetryDownloadWithProxy(DownloadSettings& settings) = 0;
};

// Passes made in a row before a person is asked (or a silent run gives up).
inline constexpr int kPassesWithoutAsking = 3;

struct DownloadLoop {
  // Runs one pass on a worker and waits for it: true when it succeeded; false
  // when it failed, was cancelled or was given up.
  std::function<bool(const DownloadJob& job)> runPass;
  std::function<bool()> cancelled;  // KUVO_IsCancelled
  bool silent = false;
  int retryDelayMs = 1000;  // the wait before the n-th pass of a row is n times this
};

// The pass loop. Empty on success, else the error text "Unable to download
// installation data from the web". The settings are those of the run: the
// forms change them.
std::optional<std::string> DownloadWithRetries(DownloadJob job, DownloadSettings& settings, const DownloadLoop& loop,
                                               DownloadPrompts& prompts, const TransportMode& mode);

}  // namespace qm::media
