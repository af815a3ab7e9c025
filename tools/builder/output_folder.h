// Writing a build's files so that the output folder is never left half-written:
// everything is written into a temporary folder first, and only when all of it is
// written does it move into place. A new output folder is the temporary folder
// renamed; an existing one gets the built items renamed into it, one by one, and
// gets back what they replaced if a rename fails. Files of the output folder that
// the build does not write are left alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "builder/build_progress.h"

namespace qm::builder {

class StagedOutput {
 public:
  // Creates the temporary folder beside folder (and folder's parents). Throws a
  // BuildError when folder exists but is not a folder.
  explicit StagedOutput(std::filesystem::path folder);
  // Removes the temporary folder and whatever is left in it.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // The path in the temporary folder to write the file or folder finally called name.
  std::filesystem::path Stage(const std::string& name);
  // Where a staged item lies until Commit.
  std::filesystem::path Staged(const std::string& name) const { return staging_ / name; }
  // Shortcuts that stage name and fill it.
  void WriteFile(const std::string& name, std::string_view content);
  void CopyFile(const std::string& name, const std::filesystem::path& from);
  // Copies a folder's files one by one, reporting them to progress.
  ContentCount CopyFolder(const std::string& name, const std::filesystem::path& from, const ProgressFn& progress = {});

  // Moves every staged item into the output folder, replacing what was there.
  void Commit();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;   // absolute
  std::filesystem::path staging_;  // the temporary folder
  std::vector<std::string> names_;
};

// Writes content to path through a temporary beside it and a rename.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// The whole content of a file; throws a BuildError naming what (e.g. "stub").
std::string ReadWholeFile(const std::filesystem::path& path, const std::string& what);

}  // namespace qm::builder
