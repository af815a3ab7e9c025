#include "builder/output_folder.h"

#include <fstream>
#include <sstream>

#include "builder/diagnostics.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

const std::string kTemporarySuffix = ".quillbuild-tmp";
const std::string kReplacedSuffix = ".quillbuild-old";

fs::path Beside(const fs::path& path, const std::string& suffix) {
  return path.parent_path() / ("." + path.filename().string() + suffix);
}

void WriteTo(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw BuildError("cannot write \"" + path.string() + "\"");
}

}  // namespace

std::string ReadWholeFile(const fs::path& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError("cannot open " + what + " \"" + path.string() + "\"");
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw BuildError("cannot read " + what + " \"" + path.string() + "\"");
  return std::move(content).str();
}

void WriteFileAtomically(const fs::path& path, std::string_view content) {
  fs::path temporary = Beside(path, kTemporarySuffix);
  try {
    WriteTo(temporary, content);
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) throw BuildError("cannot replace \"" + path.string() + "\": " + ec.message());
  } catch (...) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}

StagedOutput::StagedOutput(fs::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec || !fs::is_directory(folder_))
    throw BuildError("cannot create output folder \"" + folder_.string() + "\"" + (ec ? ": " + ec.message() : ""));
}

StagedOutput::~StagedOutput() {
  if (committed_) return;
  for (const Item& item : items_) {
    std::error_code ignored;
    fs::remove_all(item.temporary, ignored);
  }
}

fs::path StagedOutput::Stage(const std::string& name) {
  Item item{Beside(folder_ / name, kTemporarySuffix), folder_ / name};
  // A temporary left by a build that was killed is stale; start afresh.
  std::error_code ec;
  fs::remove_all(item.temporary, ec);
  items_.push_back(item);
  return item.temporary;
}

void StagedOutput::WriteFile(const std::string& name, std::string_view content) { WriteTo(Stage(name), content); }

void StagedOutput::CopyFile(const std::string& name, const fs::path& from) {
  fs::path to = Stage(name);
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw BuildError("cannot copy \"" + from.string() + "\": " + ec.message());
}

void StagedOutput::CopyFolder(const std::string& name, const fs::path& from) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) throw BuildError("\"" + from.string() + "\" is not a folder");
  fs::path to = Stage(name);
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) throw BuildError("cannot copy folder \"" + from.string() + "\": " + ec.message());
}

void StagedOutput::Commit() {
  for (const Item& item : items_) {
    std::error_code ec;
    if (fs::is_directory(item.temporary)) {
      // A folder cannot replace another by rename: move the old one aside first.
      fs::path replaced = Beside(item.final, kReplacedSuffix);
      fs::remove_all(replaced, ec);
      if (fs::exists(item.final)) fs::rename(item.final, replaced, ec);
      if (!ec) fs::rename(item.temporary, item.final, ec);
      if (!ec) fs::remove_all(replaced, ec);
    } else {
      fs::rename(item.temporary, item.final, ec);
    }
    if (ec) throw BuildError("cannot put \"" + item.final.string() + "\" in place: " + ec.message());
  }
  committed_ = true;
}

}  // namespace qm::builder
