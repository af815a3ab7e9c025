// Media provisioning: before an install command needs its files, the media
// folder it names is brought into the data folder, which for a setup of
// package layout 2 is the installer cache folder. "OFFLINE\" is copied from the
// setup's own data folder; any other media folder is a web media block, whose
// archive is found beside the setup or downloaded, checked against the digest
// the builder recorded, and extracted. An empty file named by the revision code
// marks a folder complete, so each is provisioned once per installer cache.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "media/download.h"
#include "media/web_media.h"

namespace qm {
class TVariableManager;
class WorkerPort;
struct CompiledScript;
}  // namespace qm

namespace qm::media {

class ArchiveAccess;
class MediaFiles;

// The retry form of a failed extraction, a provisioning error's message box
// and the progress display (GUI thread).
class MediaPrompts : public DownloadPrompts {
 public:
  enum class ExtractionRetry { Download, Extract, GiveUp };
  virtual ExtractionRetry AskRetryExtraction() = 0;
  // The error box: the message, the setup's caption, the error icon.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  virtual void SetProgressDisplay(bool on) { (void)on; }
};

// Everything provisioning works through.
struct MediaServices {
  MediaFiles& files;
  ArchiveAccess& archives;
  Transports& transports;
  TransportMode& mode;
  MediaPrompts& prompts;
  WorkerPort& workers;
  int retryDelayMs = 1000;  // between the download passes of a row
};

// What provisioning reads of the run.
struct MediaContext {
  MediaContext(TVariableManager& variables, const CompiledScript& compiled) : vars(variables), script(compiled) {}
  TVariableManager& vars;
  const CompiledScript& script;
  bool silent = false;
  std::string bitnessMode = "Win32";
  std::string sourceDataFolder;  // the setup's folder + "data\"
  // The installer cache base for the all-users flag (with a trailing backslash).
  std::function<std::string(bool allUsers)> cacheBase;
  int downloadTimeout = 10;
};

inline constexpr std::string_view kOfflineMedia = "OFFLINE\\";
// Extraction attempts made without asking while the archive cannot be opened.
inline constexpr int kExtractionAttempts = 10;

// Provisions a media folder ("OFFLINE\" or a block's folder, with a trailing
// backslash). Empty on success, else the error's message.
std::optional<std::string> Provision(MediaContext& context, MediaRun& run, MediaServices& services,
                                     const std::string& mediaFolder);

}  // namespace qm::media
