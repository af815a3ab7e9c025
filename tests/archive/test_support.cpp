/*
 * Test helpers that find the corpus through an environment variable, give each test its own
 * temporary directory, read and write whole files, and compare two directory trees. CompareTrees
 * lists both trees into maps keyed by relative path and reports each difference as a prefixed
 * string.
 */
#include "test_support.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace qm::archive::test {

fs::path CorpusDir() {
  // An unset variable yields an empty path, which the fixtures take as the signal to skip.
  const char* dir = std::getenv("QM_ARCHIVE_CORPUS");
  return dir ? fs::path(dir) : fs::path();
}

ScratchDir::ScratchDir(const std::string& tag) {
  // The process-wide counter and the low 24 bits of this object's address keep names apart;
  // remove_all clears whatever an earlier run left at the same path.
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() / ("qm_archive_" + tag + "_" + std::to_string(counter++) + "_" +
                                       std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Read-only files and folders would stop the removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::vector<uint8_t> ReadRawStream(const std::string& name) {
  const std::string s = ReadFile(CorpusDir() / "raw" / name);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string ReadFile(const fs::path& path) {
  // A file that cannot be opened comes back as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << data;
}

namespace {

std::map<std::string, fs::directory_entry> List(const fs::path& root) {
  std::map<std::string, fs::directory_entry> items;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // generic_string gives '/' separators, so the keys match between the two trees on any
    // platform.
    items[fs::relative(e.path(), root).generic_string()] = e;
  }
  return items;
}

}  // namespace

std::vector<std::string> CompareTrees(const fs::path& expected, const fs::path& actual) {
  std::vector<std::string> diffs;
  auto want = List(expected);
  auto got = List(actual);
  for (const auto& [name, e] : want) {
    auto it = got.find(name);
    if (it == got.end()) {
      diffs.push_back("missing: " + name);
      continue;
    }
    if (e.is_directory() != it->second.is_directory()) {
      diffs.push_back("kind differs: " + name);
      continue;
    }
    if (e.is_directory()) continue;
    if (ReadFile(e.path()) != ReadFile(it->second.path())) diffs.push_back("content differs: " + name);
    // Content and time are checked separately, so one file can be reported twice.
    if (e.last_write_time() != it->second.last_write_time()) diffs.push_back("time differs: " + name);
  }
  // A second pass is needed because the first only walks the expected tree.
  for (const auto& [name, e] : got) {
    if (!want.count(name)) diffs.push_back("unexpected: " + name);
  }
  return diffs;
}

}  // namespace qm::archive::test
