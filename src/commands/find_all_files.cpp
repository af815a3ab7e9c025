/*
 * Runs the listing of "Find All Files" on the worker and shapes its result for the script.
 * SearchProgress adapts the WorkerControl to a ListingObserver, which ListFiles queries to stop
 * and reports progress to. Execute stores the entries and whether the walk finished. Paths and
 * FileListText turn those entries into the result text.
 */
#include "commands/find_all_files.h"

#include "script/comma_text.h"

namespace qm {

namespace {

// The position a folder search shows: it has no known end, so it rolls over.
constexpr int64_t kRollingMaximum = 100;

class SearchProgress : public ListingObserver {
 public:
  explicit SearchProgress(WorkerControl& control) : control_(control) {}

  bool Stop() override { return control_.StopRequested(); }
  void EnteredFolder() override {
    // The position climbs by one per folder and goes from 100 back to 0.
    position_ = position_ >= kRollingMaximum ? 0 : position_ + 1;
    control_.ReportProgress("$IGNORE$", 0, kRollingMaximum, position_);
  }
  void FoundFile(const std::string& path) override { control_.ReportProgress(path, 0, kRollingMaximum, -1); }

 private:
  WorkerControl& control_;
  int64_t position_ = 0;
};

}  // namespace

void TFindAllFilesThread::Execute(WorkerControl& control) {
  SearchProgress progress(control);
  complete_ = ListFiles(files_, path_, recurse_, includeFolders_, entries_, &progress);
}

std::vector<std::string> TFindAllFilesThread::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(entries_.size());
  for (const ListedEntry& entry : entries_) paths.push_back(entry.path);
  return paths;
}

std::string FileListText(const std::vector<std::string>& paths) { return ToDelimitedText(paths, '|'); }

}  // namespace qm
