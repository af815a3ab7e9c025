#include "media/download.h"

#include <chrono>
#include <thread>

#include "texts/bootstrap_texts.h"
#include "commands/worker_port.h"
#include "media/media_files.h"
#include "script/text.h"

namespace qm::media {

namespace {

constexpr int kDownloadFailed = 14;  // "Unable to download installation data from the web"

// Waits before a pass, in slices, so that a cancel is not kept waiting.
bool WaitBeforePass(int delayMs, WorkerControl& control) {
  using namespace std::chrono;
  auto end = steady_clock::now() + milliseconds(delayMs);
  while (steady_clock::now() < end) {
    if (control.StopRequested()) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return !control.StopRequested();
}

}  // namespace

TransportMode& ProcessTransportMode() {
  static TransportMode mode;
  return mode;
}

bool Download(Transports& transports, TransportMode& mode, const DownloadRequest& request,
              const DownloadProgress& progress) {
  if (!mode.HttpClient()) {
    bool available = true;
    if (transports.Light(request, progress, available)) return true;
    if (available) return false;
    mode.SwitchToHttpClient();
  }
  return transports.HttpClient(request, progress);
}

bool DownloadPass(const DownloadJob& job, Transports& transports, TransportMode& mode, MediaFiles& files,
                  WorkerControl& control) {
  if (job.target.empty()) return false;
  if (job.startDelayMs > 0 && !WaitBeforePass(job.startDelayMs, control)) return false;
  files.ForceFolder(ExtractFileDir(job.target));
  DownloadProgress progress = [&](int percent, const std::string& text) {
    if (control.StopRequested()) return false;
    control.ReportProgress(job.caption + "\r" + text, 0, 100, percent);
    return !control.StopRequested();
  };
  for (const std::string& url : job.urls) {
    if (control.StopRequested()) return false;
    DownloadRequest request{url, job.target, &job.settings, job.timeoutSeconds};
    if (!Download(transports, mode, request, progress)) continue;
    if (job.digest.empty()) return true;
    std::optional<std::string> actual = files.Sha256(job.target);
    if (actual && EqualsNoCase(*actual, job.digest)) return true;
    // Not the archive the setup was built with: never extracted, and not a
    // start to resume from either.
    files.DeleteFile(job.target);
    transports.ForgetCachedCopy(url);
  }
  return false;
}

std::optional<std::string> DownloadWithRetries(DownloadJob job, DownloadSettings& settings, const DownloadLoop& loop,
                                               DownloadPrompts& prompts, const TransportMode& mode) {
  const std::string failure = BootstrapText(kDownloadFailed);
  for (;;) {
    for (int pass = 0; pass < kPassesWithoutAsking; ++pass) {
      job.settings = settings;
      // A new copy is started by the first pass of a row; the passes after it
      // continue what it fetched.
      if (pass > 0) job.settings.resume = true;
      job.startDelayMs = pass * loop.retryDelayMs;
      bool ok = loop.runPass(job);
      Wipe(job.settings.proxyPassword);
      if (ok) return std::nullopt;
      if (loop.cancelled()) return failure;
    }
    if (loop.silent) return failure;
    if (!mode.HttpClient()) {
      DownloadPrompts::Retry answer = prompts.AskRetryDownload();
      if (answer == DownloadPrompts::Retry::GiveUp) return failure;
      settings.resume = answer == DownloadPrompts::Retry::Resume;
    } else if (!prompts.AskRetryDownloadWithProxy(settings)) {
      return failure;
    }
  }
}

}  // namespace qm::media
