// Writing a build's files so that the output folder is never left half-written:
// everything goes to temporary names beside the final ones first, and only when all
// of it is written are the temporaries renamed into place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm::builder {

class StagedOutput {
 public:
  // Creates folder (with its parents) when it does not exist.
  explicit StagedOutput(std::filesystem::path folder);
  // Removes every temporary that was not committed.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // The temporary path to write the file or folder finally called name into.
  std::filesystem::path Stage(const std::string& name);
  // Shortcuts that stage name and fill it.
  void WriteFile(const std::string& name, std::string_view content);
  void CopyFile(const std::string& name, const std::filesystem::path& from);
  void CopyFolder(const std::string& name, const std::filesystem::path& from);

  // Renames every staged item to its final name, replacing what was there.
  void Commit();

 private:
  struct Item {
    std::filesystem::path temporary;
    std::filesystem::path final;
  };
  std::filesystem::path folder_;
  std::vector<Item> items_;
  bool committed_ = false;
};

// Writes content to path through a temporary beside it and a rename.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// The whole content of a file; throws a BuildError naming what (e.g. "stub").
std::string ReadWholeFile(const std::filesystem::path& path, const std::string& what);

}  // namespace qm::builder
