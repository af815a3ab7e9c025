// Fakes of what media provisioning works through: a file system in memory
// (paths compared ignoring case), archives whose content a test describes,
// transports that serve a table of URLs, and retry forms that answer from a
// queue.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/archive_access.h"
#include "media/download.h"
#include "media/media_files.h"
#include "fake_worker_port.h"
#include "media/provision.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::media::testing {

class FakeMediaFiles : public MediaFiles {
 public:
  std::map<std::string, std::string> files;  // lower-cased path -> content
  std::set<std::string> folders;             // lower-cased, without trailing backslash
  std::set<std::string> compressed;          // lower-cased paths compression was switched on for
  std::set<std::string> unmovable;           // lower-cased sources MoveFile refuses
  std::set<std::string> inUse;               // lower-cased files a tree move stops at
  int moveTreeCalls = 0;

  static std::string Key(const std::string& path) { return ToLower(WithoutTrailingBackslash(path)); }

  void Put(const std::string& path, const std::string& content) {
    ForceFolder(ExtractFileDir(path));
    files[Key(path)] = content;
  }
  std::string Content(const std::string& path) const {
    auto it = files.find(Key(path));
    return it == files.end() ? "<missing>" : it->second;
  }
  // Every file below folder, as paths relative to it.
  std::vector<std::string> Below(const std::string& folder) const {
    std::string prefix = Key(folder) + "\\";
    std::vector<std::string> found;
    for (const auto& [path, content] : files)
      if (path.rfind(prefix, 0) == 0) found.push_back(path.substr(prefix.size()));
    return found;
  }

  bool FileExists(const std::string& path) override { return files.count(Key(path)) > 0; }
  bool FolderExists(const std::string& path) override { return folders.count(Key(path)) > 0; }
  bool ForceFolder(const std::string& path) override {
    std::string key = Key(path);
    for (size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
      folders.insert(key.substr(0, at));
    folders.insert(key);
    return true;
  }
  void ClearFolder(const std::string& path, bool removeFolder) override {
    std::string prefix = Key(path) + "\\";
    std::erase_if(files, [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
    std::erase_if(folders, [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
    if (removeFolder) folders.erase(Key(path));
  }
  void RemoveEmptyFolder(const std::string& path) override {
    std::string prefix = Key(path) + "\\";
    for (const std::string& f : folders)
      if (f.rfind(prefix, 0) == 0) return;
    for (const auto& entry : files)
      if (entry.first.rfind(prefix, 0) == 0) return;
    folders.erase(Key(path));
  }
  bool DeleteFile(const std::string& path) override { return files.erase(Key(path)) > 0; }
  bool MoveFile(const std::string& from, const std::string& to) override {
    if (!FileExists(from) || FileExists(to) || !FolderExists(ExtractFileDir(to)) || unmovable.count(Key(from)))
      return false;
    files[Key(to)] = files[Key(from)];
    files.erase(Key(from));
    return true;
  }
  bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
    if (!FileExists(from) || (failIfExists && FileExists(to)) || !FolderExists(ExtractFileDir(to))) return false;
    files[Key(to)] = files[Key(from)];
    return true;
  }
  bool MoveFileNamed(const std::string& fromFolder, const std::string& toFolder, const std::string& name,
                     int) override {
    return MoveFile(fromFolder + name, toFolder + name);
  }
  bool CopyFileNamed(const std::string& fromFolder, const std::string& toFolder, const std::string& name,
                     int) override {
    return CopyFile(fromFolder + name, toFolder + name, false);
  }
  // Moves file by file in the order of the paths; a file in use stops the move
  // there, half done.
  bool MoveTree(const std::string& from, const std::string& to) override {
    ++moveTreeCalls;
    for (const std::string& relative : Below(from)) {
      std::string source = Key(WithTrailingBackslash(from) + relative);
      if (inUse.count(source)) return false;
      ForceFolder(ExtractFileDir(WithTrailingBackslash(to) + relative));
      files[Key(WithTrailingBackslash(to) + relative)] = files[source];
      files.erase(source);
    }
    ClearFolder(from, true);
    return true;
  }
  void ApplyCompression(const std::string& path, bool on) override {
    if (on) compressed.insert(Key(path));
  }
  bool WriteEmptyFile(const std::string& path) override {
    if (!FolderExists(ExtractFileDir(path))) return false;
    files[Key(path)] = "";
    return true;
  }
  std::optional<uint64_t> FileSize(const std::string& path) override {
    auto it = files.find(Key(path));
    if (it == files.end()) return std::nullopt;
    return it->second.size();
  }
  std::vector<std::string> SubFolders(const std::string& folder) override {
    std::string prefix = Key(folder) + "\\";
    std::vector<std::string> names;
    for (const std::string& f : folders)
      if (f.rfind(prefix, 0) == 0 && f.find('\\', prefix.size()) == std::string::npos)
        names.push_back(f.substr(prefix.size()));
    return names;
  }
  std::string TempFolder() override { return "c:\\temp\\"; }
  std::string LongPath(const std::string& path) override { return path; }
  // Stands in for a digest: enough to tell two contents apart.
  static std::string DigestOf(const std::string& content) { return "sha256(" + content + ")"; }
  std::optional<std::string> Sha256(const std::string& path) override {
    auto it = files.find(Key(path));
    if (it == files.end()) return std::nullopt;
    return DigestOf(it->second);
  }
  std::vector<ListedFile> ListFiles(const std::string& root) override {
    std::vector<ListedFile> listed;
    for (const std::string& relative : Below(root))
      listed.push_back({ExtractFileDir(relative), WithTrailingBackslash(root) + relative, ExtractFileName(relative), {}});
    return listed;
  }
  bool PlaceFile(const ListedFile& file, const std::string& targetFolder, bool move) override {
    return move ? MoveFile(file.source, targetFolder + file.name) : CopyFile(file.source, targetFolder + file.name, true);
  }
  bool PlacedFileExists(const ListedFile& file, const std::string& targetFolder) override {
    return FileExists(targetFolder + file.name);
  }
  void CompressPlacedFile(const ListedFile& file, const std::string& targetFolder) override {
    ApplyCompression(targetFolder + file.name, true);
  }
};

// Archives by their content: a file whose content is a key of contents is an
// archive holding those entries (name -> data) behind that password.
class FakeArchives : public ArchiveAccess {
 public:
  explicit FakeArchives(FakeMediaFiles& files) : files_(files) {}

  struct Archive {
    std::string password;
    std::map<std::string, std::string> entries;
    std::set<std::string> lost = {};  // entries listed but never written, as a library that failed unnoticed
  };
  std::map<std::string, Archive> contents;
  std::vector<std::string> extracted;  // archive paths, in order

  ArchiveOutcome Extract(const std::string& archive, const std::string& password, const std::string& destination,
                         const ArchiveProgress& progress, bool, bool) override {
    extracted.push_back(archive);
    if (!files_.FileExists(archive)) return {false, "The archive file was not found", 1001};
    auto it = contents.find(files_.Content(archive));
    if (it == contents.end() || it->second.password != password)
      return {false, "The archive cannot be opened: unsupported archive or incorrect password", kArchiveCannotOpen};
    uint64_t done = 0, total = it->second.entries.size();
    ArchiveOutcome outcome{true, "", 0, {}};
    for (const auto& [name, data] : it->second.entries) {
      if (progress && !progress(name, done++, total)) return {false, "#1004", 1004};
      if (!it->second.lost.count(name)) files_.Put(WithTrailingBackslash(destination) + name, data);
      outcome.files.push_back(name);
    }
    return outcome;
  }

 private:
  FakeMediaFiles& files_;
};

// URLs served from a table: an entry gives the file's content, a missing one
// fails. The light transport can be made to report its functions missing.
class FakeTransports : public Transports {
 public:
  explicit FakeTransports(FakeMediaFiles& files) : files_(files) {}

  std::map<std::string, std::string> served;
  bool lightAvailable = true;
  // One line per download: "light|http <url> resume=<0|1>".
  std::vector<std::string> requests;
  std::vector<std::string> forgotten;
  // Called before each download; may change what is served.
  std::function<void(const std::string& url)> beforeDownload;

  bool Light(const DownloadRequest& request, const DownloadProgress& progress, bool& available) override {
    if (!lightAvailable) {
      available = false;
      return false;
    }
    return Serve("light", request, progress);
  }
  bool HttpClient(const DownloadRequest& request, const DownloadProgress& progress) override {
    return Serve("http", request, progress);
  }
  void ForgetCachedCopy(const std::string& url) override { forgotten.push_back(url); }

 private:
  bool Serve(const std::string& how, const DownloadRequest& request, const DownloadProgress& progress) {
    requests.push_back(how + " " + request.url + " resume=" + (request.settings->resume ? "1" : "0"));
    if (beforeDownload) beforeDownload(request.url);
    auto it = served.find(request.url);
    if (it == served.end()) return false;
    if (progress && !progress(50, "half")) return false;
    files_.Put(request.target, it->second);
    return true;
  }

  FakeMediaFiles& files_;
};

class FakePrompts : public MediaPrompts {
 public:
  std::deque<Retry> downloadAnswers;
  std::deque<bool> proxyAnswers;
  std::deque<ExtractionRetry> extractionAnswers;
  std::vector<std::string> asked;   // "download", "proxy", "extraction", in order
  std::vector<std::string> errors;  // "caption|text"
  DownloadSettings proxyToEnter;

  Retry AskRetryDownload() override {
    asked.push_back("download");
    return Take(downloadAnswers, Retry::GiveUp);
  }
  bool AskRetryDownloadWithProxy(DownloadSettings& settings) override {
    asked.push_back("proxy");
    bool retry = Take(proxyAnswers, false);
    if (retry) {
      settings.proxyServer = proxyToEnter.proxyServer;
      settings.proxyPort = proxyToEnter.proxyPort;
    }
    return retry;
  }
  ExtractionRetry AskRetryExtraction() override {
    asked.push_back("extraction");
    return Take(extractionAnswers, ExtractionRetry::GiveUp);
  }
  void ShowError(const std::string& caption, const std::string& text) override { errors.push_back(caption + "|" + text); }

 private:
  template <typename T>
  static T Take(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
};

// All of the fakes, wired together as provisioning uses them (no waits between
// download passes).
struct FakeMedia {
  TVariableManager vars;
  FakeMediaFiles files;
  FakeArchives archives{files};
  FakeTransports transports{files};
  TransportMode mode;
  FakePrompts prompts;
  qm::testing::FakeWorkerPort workers{vars};
  MediaServices services{files, archives, transports, mode, prompts, workers, 0};
};

}  // namespace qm::media::testing
