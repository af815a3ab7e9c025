#include "media/provision.h"

#include <atomic>
#include <memory>

#include "texts/bootstrap_texts.h"
#include "commands/worker_port.h"
#include "media/archive_access.h"
#include "media/copy_media.h"
#include "media/extract_media.h"
#include "media/media_files.h"
#include "script/compiled_script.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::media {

namespace {

constexpr int kCopyFailed = 12;      // "Unable to copy installation data to local folders"
constexpr int kDownloading = 13;     // "Downloading Web Media: "
constexpr int kDownloadFailed = 14;  // "Unable to download installation data from the web"
constexpr int kExtracting = 15;      // "Extracting Web Media: "
constexpr int kExtractFailed = 16;   // "Unable to extract installation data downloaded from the web"
constexpr std::string_view kDataFolderTag = "Media Provisioning";
constexpr std::string_view kGiveUpTag = "GrabMediaEx Extract Failure Cancel Trickle";

class ProgressDisplay {
 public:
  explicit ProgressDisplay(MediaPrompts& prompts) : prompts_(prompts) { prompts_.SetProgressDisplay(true); }
  ~ProgressDisplay() { prompts_.SetProgressDisplay(false); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

 private:
  MediaPrompts& prompts_;
};

class Provisioner {
 public:
  Provisioner(MediaContext& context, MediaRun& run, MediaServices& services)
      : c_(context), run_(run), s_(services), vars_(context.vars) {}

  std::optional<std::string> Run(const std::string& media);

 private:
  bool Compress() const { return IsTrue(vars_.Get("KUVO_COMPRESS_INSTALLER_CACHE")); }
  bool Cancelled() const { return IsTrue(vars_.Get("KUVO_IsCancelled")); }
  void MakeFolder(const std::string& folder) {
    s_.files.ForceFolder(folder);
    s_.files.ApplyCompression(folder, Compress());
  }
  void MarkComplete(const std::string& folder) {
    MakeFolder(folder);
    s_.files.WriteEmptyFile(folder + revision_);
  }
  void FollowMovedCache();
  // Runs work on a worker under the given watchdog; true when it ran to its end
  // and answered true. A worker its watchdog gave up may run on after this
  // returns: the work owns what it works on (captured by value).
  bool OnWorker(std::string_view watchdog, std::function<bool(WorkerControl&)> work);
  std::optional<std::string> Offline(const std::string& folder);
  std::optional<std::string> Web(const std::string& media, const std::string& folder);

  MediaContext& c_;
  MediaRun& run_;
  MediaServices& s_;
  TVariableManager& vars_;
  std::string dataFolder_;
  std::string revision_;
};

bool Provisioner::OnWorker(std::string_view watchdog, std::function<bool(WorkerControl&)> work) {
  auto ok = std::make_shared<std::atomic<bool>>(false);
  WorkerJob job{watchdog, [ok, work = std::move(work)](WorkerControl& control) { *ok = work(control); }};
  WorkerOutcome outcome = s_.workers.Run(job, c_.bitnessMode, c_.silent);
  return outcome.finished && outcome.failure.empty() && *ok;
}

// The cache follows ALLUSERS: when it changed since the last provisioning, the
// media folders already provisioned move over to the new cache folder.
void Provisioner::FollowMovedCache() {
  std::string& previous = run_.previousDataFolder;
  if (!previous.empty() && !EqualsNoCase(previous, dataFolder_)) {
    std::vector<std::string> names = s_.files.SubFolders(previous);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      if (!s_.files.FolderExists(previous + *name)) continue;
      MakeFolder(dataFolder_);
      if (s_.files.MoveTree(previous + *name, dataFolder_ + *name)) continue;
      // Half moved: neither part holds the whole folder, so neither may count
      // as complete; each is provisioned again when a command needs it.
      s_.files.DeleteFile(previous + *name + "\\" + revision_);
      s_.files.DeleteFile(dataFolder_ + *name + "\\" + revision_);
    }
  }
  previous = dataFolder_;
}

std::optional<std::string> Provisioner::Run(const std::string& media) {
  ProgressDisplay display(s_.prompts);
  bool offline = media == kOfflineMedia;
  revision_ = vars_.Get("REVISIONCODE");
  std::string base = c_.cacheBase ? c_.cacheBase(IsTrue(vars_.Get("ALLUSERS"))) : std::string();
  // Without a cache folder there is nowhere to put the files: never the cache
  // base itself, which other products share.
  if (base.empty() || revision_.empty()) return BootstrapText(offline ? kCopyFailed : kDownloadFailed);
  dataFolder_ = WithTrailingBackslash(base) + revision_ + "\\";
  vars_.DefineVariable("DATADIR", dataFolder_, kDataFolderTag);
  FollowMovedCache();

  if (IsTrue(vars_.Get("REMOVE"))) return std::nullopt;
  std::string folder = dataFolder_ + media;
  if (s_.files.FolderExists(folder)) {
    if (s_.files.FileExists(folder + revision_)) return std::nullopt;
    // An earlier run stopped half-way: start the folder again.
    s_.files.ClearFolder(folder, false);
  }
  return offline ? Offline(folder) : Web(media, folder);
}

std::optional<std::string> Provisioner::Offline(const std::string& folder) {
  MakeFolder(folder);
  CopyJob job;
  job.sourceFolder = c_.sourceDataFolder;
  job.destinationFolder = dataFolder_;
  job.compress = Compress();
  job.keepSources = c_.script.layout == 2 && c_.script.CompilerFlag("CACHESOURCES");
  job.copyWebLock = vars_.Get("COPYWEBLOCK");
  std::string sfxFile = vars_.Get("SFXFILE");
  if (!sfxFile.empty()) job.wrapperFile = WithTrailingBackslash(vars_.Get("SFXPATH")) + sfxFile;
  if (!OnWorker("thzTimer", [job, &files = s_.files](WorkerControl& control) { return CopyMedia(job, files, control); })) {
    s_.files.ClearFolder(folder, true);
    return BootstrapText(kCopyFailed);
  }
  MarkComplete(folder);
  return std::nullopt;
}

std::optional<std::string> Provisioner::Web(const std::string& media, const std::string& folder) {
  const WebMediaBlock& block = run_.block;
  std::string name = WithoutTrailingBackslash(media);
  // Only the folder's own block fills it: another block's archive would leave
  // it empty, and yet marked complete for this run and every later one.
  if (block.archivePath.empty() || !EqualsNoCase(ExtractFileBaseName(block.archivePath), name))
    return BootstrapText(kDownloadFailed);
  std::string localFolder = vars_.Get("GPOPATH");
  if (localFolder.empty()) localFolder = vars_.Get("SFXPATH");
  if (localFolder.empty()) localFolder = vars_.Get("EXEDIR");
  std::string candidate = WithTrailingBackslash(localFolder) + ExtractFileName(block.archivePath);
  bool local = !block.archivePath.empty() && s_.files.FileExists(candidate) &&
               !run_.failedLocalArchives.count(ToUpper(candidate));
  if (local && !block.digest.empty()) {
    std::optional<std::string> digest = s_.files.Sha256(candidate);
    if (!digest || !EqualsNoCase(*digest, block.digest)) {
      // Not the archive the setup was built with: it is downloaded instead.
      run_.failedLocalArchives.insert(ToUpper(candidate));
      local = false;
    }
  }

  if (!local) {
    DownloadJob job;
    job.urls = block.urls;
    job.target = block.archivePath;
    job.digest = block.digest;
    job.caption = BootstrapText(kDownloading) + name;
    job.timeoutSeconds = c_.downloadTimeout;
    DownloadLoop loop;
    loop.runPass = [&](const DownloadJob& pass) {
      return OnWorker("thyTimer", [pass, &transports = s_.transports, &mode = s_.mode,
                                   &files = s_.files](WorkerControl& control) {
        return DownloadPass(pass, transports, mode, files, control);
      });
    };
    loop.cancelled = [&] { return Cancelled(); };
    loop.silent = c_.silent;
    loop.retryDelayMs = s_.retryDelayMs;
    if (auto error = DownloadWithRetries(std::move(job), run_.settings, loop, s_.prompts, s_.mode)) return error;
  }

  MakeFolder(folder);
  MakeFolder(ExtractionFolder(s_.files));
  std::string archive = local ? candidate : block.archivePath;
  ExtractionSettings settings{&c_.script.webMediaFileMap, c_.script.codePage, vars_.Get("COPYWEBLOCK"), Compress()};
  for (int attempts = 0;;) {
    auto job = std::make_shared<ExtractionJob>();
    job->archivePath = archive;
    job->destinationRoot = dataFolder_;
    job->password = block.password;
    job->caption = BootstrapText(kExtracting) + name;
    job->localCopy = local;
    bool ok = OnWorker("thxTimer", [job, settings, &files = s_.files, &archives = s_.archives](WorkerControl& control) {
      return ExtractMedia(*job, settings, files, archives, control);
    });
    bool cancelled = Cancelled();
    if (ok && !cancelled) {
      Wipe(job->password);
      MarkComplete(folder);
      return std::nullopt;
    }
    s_.files.ClearFolder(folder, true);
    // A worker given up after a cancel may still use its job: it is left alone.
    if (cancelled) return BootstrapText(kExtractFailed);
    Wipe(job->password);
    if (job->retry && attempts + 1 < kExtractionAttempts) {
      ++attempts;
      continue;
    }
    MediaPrompts::ExtractionRetry answer =
        c_.silent ? MediaPrompts::ExtractionRetry::GiveUp : s_.prompts.AskRetryExtraction();
    if (answer == MediaPrompts::ExtractionRetry::GiveUp) {
      vars_.SetVariable("KUVO_IsCancelled", "TRUE", kGiveUpTag);
      return BootstrapText(kExtractFailed);
    }
    if (answer == MediaPrompts::ExtractionRetry::Extract) continue;
    // A fresh copy: a downloaded archive goes, a local one is not used again.
    if (local)
      run_.failedLocalArchives.insert(ToUpper(candidate));
    else
      s_.files.DeleteFile(archive);
    bool resume = run_.settings.resume;
    run_.settings.resume = false;
    std::optional<std::string> result = Provision(c_, run_, s_, media);
    run_.settings.resume = resume;
    return result;
  }
}

}  // namespace

std::optional<std::string> Provision(MediaContext& context, MediaRun& run, MediaServices& services,
                                     const std::string& mediaFolder) {
  Provisioner provisioner(context, run, services);
  return provisioner.Run(mediaFolder);
}

}  // namespace qm::media
