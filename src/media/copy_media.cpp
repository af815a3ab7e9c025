/*
 * Copies the offline media below the data folder: every file under the source's "offline\" and
 * then "mergemod\" folder is placed in its folder below the destination, with a progress report
 * and cancel check per file. The MediaFiles calls do the file work; WorkerControl carries progress
 * and stop requests.
 */
#include "media/copy_media.h"

#include <algorithm>
#include <vector>

#include "texts/bootstrap_texts.h"
#include "commands/worker_port.h"
#include "media/archive_access.h"
#include "media/extract_media.h"
#include "media/media_files.h"
#include "script/text.h"
#include "ui/progress/progress_report.h"

namespace qm::media {

namespace {

struct Source {
  ListedFile file;
  bool offline;  // below "offline\" (else "mergemod\")
};

}  // namespace

bool CopyMedia(const CopyJob& job, MediaFiles& files, WorkerControl& control) {
  control.ReportProgress(ui::kReportKeepText, 0, 100, 0);
  std::string root = WithTrailingBackslash(job.sourceFolder);
  // When the given folder holds neither subfolder, its parent is searched instead.
  if (!files.FolderExists(root + "offline") && !files.FolderExists(root + "mergemod"))
    root = ExtractFileDir(WithoutTrailingBackslash(root));

  std::vector<Source> sources;
  for (bool offline : {true, false})
    for (ListedFile& file : files.ListFiles(root + (offline ? "offline\\" : "mergemod\\")))
      sources.push_back({std::move(file), offline});

  const size_t count = sources.size();
  for (size_t i = 0; i < count; ++i) {
    // Example: 3 files report 1, 34 and 67 percent before each; the +1 keeps the first above 0.
    int percent = std::min<int>(100, static_cast<int>(i * 100 / count) + 1);
    control.ReportProgress(ui::kReportKeepText, 0, 100, percent);
    if (control.StopRequested()) return false;
    const ListedFile& file = sources[i].file;
    std::string targetFolder = job.destinationFolder + (sources[i].offline ? "offline\\" : "") + file.folder;
    files.ForceFolder(targetFolder);
    control.ReportProgress(ExtractionProgressText(file.name, percent), 0, 100, percent);
    // A file already in place is neither placed nor compressed again.
    if (!files.PlacedFileExists(file, targetFolder)) {
      // The true form is tried first unless keepSources; the false form runs when that was skipped
      // or failed.
      bool placed = !job.keepSources && files.PlaceFile(file, targetFolder, true);
      if (!placed) files.PlaceFile(file, targetFolder, false);
      if (job.compress) files.CompressPlacedFile(file, targetFolder);
    }
    // A file still missing ends the copy at once, and later files are not copied.
    if (!files.PlacedFileExists(file, targetFolder)) return false;
  }

  // The wrapper copy runs only when both are given, and its result does not affect the return
  // value.
  if (!job.copyWebLock.empty() && !job.wrapperFile.empty())
    CopyIfDifferent(files, files.LongPath(job.wrapperFile),
                    WithTrailingBackslash(job.copyWebLock) + ExtractFileName(job.wrapperFile), job.compress);
  return true;
}

}  // namespace qm::media
