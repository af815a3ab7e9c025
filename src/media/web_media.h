// What one interpreter run keeps about web media: the block declared last by
// "Web Media Block", the download settings that the retry forms change, and
// what provisioning remembers between its calls.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
struct CompiledScript;
}

namespace qm::media {

struct WebMediaBlock {
  std::string name;
  std::vector<std::string> urls;
  std::string archivePath;  // data folder + name + ".7zip"
  std::string password;     // descrambled
  std::string digest;       // SHA-256 recorded by the builder; empty when none
};

struct DownloadSettings {
  std::string proxyServer;
  std::string proxyPort;
  std::string proxyUser;
  std::string proxyPassword;
  bool resume = true;
};

struct MediaRun {
  MediaRun() = default;
  MediaRun(const MediaRun&) = delete;
  MediaRun& operator=(const MediaRun&) = delete;
  // The passwords do not outlive the run in freed memory.
  ~MediaRun();

  WebMediaBlock block;
  DownloadSettings settings;
  std::string previousDataFolder;
  std::set<std::string> failedLocalArchives;  // upper-cased paths
};

// The block "Web Media Block" declares: URLs one per line of urlText (blank
// lines skipped), the archive in the data folder, the password of the block or
// else of "offline" (descrambled; a damaged one fails with a ScriptError).
WebMediaBlock MakeWebMediaBlock(const CompiledScript& script, const std::string& name, std::string_view urlText,
                                const std::string& dataFolder);

// Overwrites a secret's characters before it is dropped.
void Wipe(std::string& secret);

}  // namespace qm::media
