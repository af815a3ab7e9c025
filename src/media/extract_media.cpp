#include "media/extract_media.h"

#include <algorithm>
#include <set>

#include "commands/worker_port.h"
#include "media/media_file_map.h"
#include "media/media_files.h"
#include "script/text.h"

namespace qm::media {

namespace {

bool HasDrivePart(const std::string& path) {
  bool letter = path.size() >= 2 && path[1] == ':' &&
                ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter || path.rfind("\\\\", 0) == 0;
}

const std::string* MovedTo(const ExtractionJob& job, const std::string& source) {
  std::string key = ToLower(source);
  for (const auto& [from, to] : job.moved)
    if (from == key) return &to;
  return nullptr;
}

enum class Placed { Done, Failed, RetryAsCopies };

// One entry of the file map: its file goes from the extracted top folder to its
// sub-folder of the data folder.
Placed PlaceMapEntry(ExtractionJob& job, const ExtractionSettings& settings, MediaFiles& files,
                     const std::string& extracted, const MapEntry& entry) {
  std::string source = extracted + entry.base + "\\" + entry.path;
  std::string targetFolder = WithTrailingBackslash(job.destinationRoot + entry.subFolder);
  files.ForceFolder(targetFolder);
  std::string name = ExtractFileName(entry.path);
  std::string target = targetFolder + name;
  files.DeleteFile(target);
  std::string sourceFolder = ExtractFileDir(source);
  if (job.copyMode) {
    if (files.CopyFile(source, target, false)) return Placed::Done;
    return files.CopyFileNamed(sourceFolder, targetFolder, name, settings.codePage) ? Placed::Done : Placed::Failed;
  }
  // A file that an earlier entry moved away is fetched back first.
  if (!files.FileExists(source))
    if (const std::string* earlier = MovedTo(job, source)) files.CopyFile(*earlier, source, false);
  if (files.MoveFile(source, target) || files.MoveFileNamed(sourceFolder, targetFolder, name, settings.codePage)) {
    job.moved.emplace_back(ToLower(source), ToLower(target));
    return Placed::Done;
  }
  return Placed::RetryAsCopies;
}

enum class Pass { Succeeded, Failed, AgainAsCopies };

// Whether every file the archive listed reached its place: a file the map names
// went where its placement said (which answered for it), every other one lies
// below the data folder's folder named after the archive, as below the archive's
// top folder. A file outside that top folder has no place at all.
bool EveryFileInPlace(MediaFiles& files, const std::string& destination, const std::string& base,
                      const std::vector<std::string>& listed, const std::vector<MapEntry>& entries) {
  std::set<std::string> mapped;
  for (const MapEntry& entry : entries) mapped.insert(ToLower(entry.path));
  std::set<std::string> present;
  for (const ListedFile& file : files.ListFiles(destination)) present.insert(ToLower(file.folder + file.name));
  const std::string top = ToLower(base) + "\\";
  for (const std::string& name : listed) {
    std::string key = ToLower(name);
    std::replace(key.begin(), key.end(), '/', '\\');
    if (key.rfind(top, 0) != 0) return false;
    key.erase(0, top.size());
    if (!mapped.count(key) && !present.count(key)) return false;
  }
  return true;
}

Pass ExtractOnce(ExtractionJob& job, const ExtractionSettings& settings, MediaFiles& files, ArchiveAccess& archives,
                 WorkerControl& control, const std::string& extracted) {
  files.ForceFolder(job.destinationRoot);
  std::string base = ExtractFileBaseName(job.archivePath);
  std::optional<std::vector<MapEntry>> entries =
      settings.fileMap ? MapEntriesFor(*settings.fileMap, base) : std::vector<MapEntry>();
  // A name from the script that leads out of the folders is never used.
  if (!StaysBelow(base, false) || !entries) return Pass::Failed;
  // Left-overs of an earlier attempt must not be taken for this archive's files.
  files.ClearFolder(extracted + base, true);

  ArchiveProgress progress = [&](const std::string& fileName, uint64_t done, uint64_t total) {
    int percent = ExtractionPercent(done, total);
    control.ReportProgress(job.caption + "\r" + ExtractionProgressText(fileName, percent), 0, 100, percent);
    return !control.StopRequested();
  };
  ArchiveOutcome outcome = archives.Extract(job.archivePath, job.password, extracted, progress, true, true);
  job.retry = outcome.code == kArchiveCannotOpen;
  if (!outcome.ok) return Pass::Failed;

  if (!settings.copyWebLock.empty())
    CopyIfDifferent(files, job.archivePath,
                    WithTrailingBackslash(settings.copyWebLock) + ExtractFileName(job.archivePath), settings.compress);
  job.moved.clear();
  for (const MapEntry& entry : *entries) {
    switch (PlaceMapEntry(job, settings, files, extracted, entry)) {
      case Placed::Done: break;
      case Placed::Failed: return Pass::Failed;
      case Placed::RetryAsCopies: return Pass::AgainAsCopies;
    }
  }
  if (!files.MoveTree(extracted + base, job.destinationRoot + base)) return Pass::Failed;
  if (!EveryFileInPlace(files, job.destinationRoot + base, base, outcome.files, *entries)) return Pass::Failed;
  return Pass::Succeeded;
}

}  // namespace

std::string ExtractionFolder(MediaFiles& files) { return WithTrailingBackslash(files.TempFolder()) + "kuvo\\"; }

bool ExtractMedia(ExtractionJob& job, const ExtractionSettings& settings, MediaFiles& files, ArchiveAccess& archives,
                  WorkerControl& control) {
  std::string extracted = ExtractionFolder(files);
  Pass pass = ExtractOnce(job, settings, files, archives, control, extracted);
  if (pass == Pass::AgainAsCopies) {
    // A file that cannot be moved is copied instead, and so is every other file
    // of the map: the extraction starts again in copy mode.
    job.copyMode = true;
    pass = ExtractOnce(job, settings, files, archives, control, extracted);
  }
  files.RemoveEmptyFolder(extracted);
  bool ok = pass == Pass::Succeeded;
  if (ok && !job.localCopy) files.DeleteFile(job.archivePath);
  return ok;
}

void CopyIfDifferent(MediaFiles& files, const std::string& source, const std::string& destination, bool compress) {
  if (!HasDrivePart(destination)) return;
  if (files.FileSize(source).value_or(0) == files.FileSize(destination).value_or(0)) return;
  std::string folder = ExtractFileDir(destination);
  files.ForceFolder(folder);
  files.ApplyCompression(folder, compress);
  if (files.FolderExists(folder)) files.CopyFile(source, destination, false);
}

}  // namespace qm::media
