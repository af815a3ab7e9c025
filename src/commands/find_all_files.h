// The job of "Find All Files": the file listing of a folder tree, run on a worker
// thread while the wizard stays alive. It publishes progress as it walks (a rolling
// position on entering each folder, the path of each file found) and stops early,
// keeping what it has, when asked to.
#pragma once

#include <string>
#include <vector>

#include "commands/file_listing.h"
#include "commands/worker_port.h"

namespace qm {

class TFindAllFilesThread {
 public:
  TFindAllFilesThread(FilePlatform& files, std::string pathWithMask, bool recurse, bool includeFolders)
      : files_(files), path_(std::move(pathWithMask)), recurse_(recurse), includeFolders_(includeFolders) {}

  // Worker thread.
  void Execute(WorkerControl& control);

  // Read only after the worker finished. Complete: the listing reached its end
  // (it was not stopped).
  bool Complete() const { return complete_; }
  std::vector<std::string> Paths() const;

 private:
  FilePlatform& files_;
  const std::string path_;
  const bool recurse_;
  const bool includeFolders_;
  std::vector<ListedEntry> entries_;
  bool complete_ = false;
};

// The result text of "Find All Files": the paths joined by "|", each path holding a
// blank or control character, a double quote or "|" in double quotes with its
// quotes doubled.
std::string FileListText(const std::vector<std::string>& paths);

}  // namespace qm
