// Helpers shared by the archive tests: the corpus folder made by make_corpus.sh,
// scratch folders, and comparison of extracted trees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::archive::test {

// The corpus folder (QM_ARCHIVE_CORPUS), or empty when the fixture did not run.
std::filesystem::path CorpusDir();

// A fresh, empty folder, removed again when the object goes away.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Differences between two trees (file and folder names, file contents, file
// modification times); empty when they match.
std::vector<std::string> CompareTrees(const std::filesystem::path& expected, const std::filesystem::path& actual);

std::string ReadFile(const std::filesystem::path& path);
// A file of the corpus's raw coder streams (make_corpus.sh, "raw/").
std::vector<uint8_t> ReadRawStream(const std::string& name);
void WriteFile(const std::filesystem::path& path, const std::string& data);

}  // namespace qm::archive::test
