/*
 * Stages a build's output in a temporary folder and moves it into the output folder only when all
 * of it is written. The constructor resolves the output path and creates an empty staging folder.
 * Stage records each name that WriteFile, CopyFile and CopyFolder fill. Commit then renames those
 * items into place, or renames the whole staging folder when the output folder is new. The
 * destructor deletes the staging folder, which includes the items that Commit set aside under
 * kReplacedFolder. WriteFileAtomically and ReadWholeFile are independent helpers for single files.
 */
#include "builder/output_folder.h"

#include <fstream>
#include <sstream>

#include "builder/diagnostics.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

const std::string kTemporarySuffix = ".quillbuild-tmp";
// Inside the temporary folder: what the built items replaced, until the move is done.
const std::string kReplacedFolder = ".replaced";

// For example "out/setup" with kTemporarySuffix gives "out/.setup.quillbuild-tmp", a sibling whose
// name starts with a dot.
fs::path Beside(const fs::path& path, const std::string& suffix) {
  return path.parent_path() / ("." + path.filename().string() + suffix);
}

void WriteTo(const fs::path& path, std::string_view content) {
  // Open and write failures both show up in the stream state checked after close, which flushes
  // the buffered content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw BuildError("cannot write \"" + path.string() + "\"");
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  // symlink_status counts a dangling symbolic link as existing; any error makes the result false.
  return fs::exists(fs::symlink_status(path, ec));
}

// The output folder as an absolute path without a trailing separator.
fs::path OutputPath(const fs::path& folder) {
  fs::path path = fs::absolute(folder).lexically_normal();
  // For example "out/" becomes ".../out/" with an empty filename, and parent_path gives ".../out".
  if (!path.has_filename()) path = path.parent_path();
  // A root path has no parent beside which to stage, so it is refused.
  if (path == path.root_path()) throw BuildError("cannot build into \"" + folder.string() + "\"");
  return path;
}

}  // namespace

std::string ReadWholeFile(const fs::path& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError("cannot open " + what + " \"" + path.string() + "\"");
  std::ostringstream content;
  content << in.rdbuf();
  // Only bad() is checked, because reading through rdbuf() up to end of file is the expected
  // outcome.
  if (in.bad()) throw BuildError("cannot read " + what + " \"" + path.string() + "\"");
  return std::move(content).str();
}

// Because the rename replaces path in a single step, path holds either its old or its new content.
// On any failure the temporary file is removed and the exception is rethrown.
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

StagedOutput::StagedOutput(fs::path folder) : folder_(OutputPath(folder)) {
  std::error_code ec;
  const bool exists = Exists(folder_);
  if (exists && !fs::is_directory(folder_, ec))
    throw BuildError("output folder \"" + folder_.string() + "\" exists and is not a folder");
  // A new output folder is the temporary folder renamed, so it lies beside it; in
  // an existing one it lies inside, where renames never cross a file system.
  staging_ = exists ? folder_ / kTemporarySuffix : Beside(folder_, kTemporarySuffix);
  // Errors here are ignored; a missing parent then makes create_directory fail below.
  fs::create_directories(folder_.parent_path(), ec);
  // A temporary folder left by a build that was killed is stale; start afresh.
  fs::remove_all(staging_, ec);
  // Errors from remove_all are cleared so they cannot be reported as a failure to create the
  // folder.
  ec.clear();
  fs::create_directory(staging_, ec);
  if (ec) throw BuildError("cannot create output folder \"" + folder_.string() + "\": " + ec.message());
}

StagedOutput::~StagedOutput() {
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

fs::path StagedOutput::Stage(const std::string& name) {
  // Commit moves the names in the order in which they were staged.
  names_.push_back(name);
  return staging_ / name;
}

void StagedOutput::WriteFile(const std::string& name, std::string_view content) { WriteTo(Stage(name), content); }

void StagedOutput::CopyFile(const std::string& name, const fs::path& from) {
  fs::path to = Stage(name);
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw BuildError("cannot copy \"" + from.string() + "\": " + ec.message());
}

ContentCount StagedOutput::CopyFolder(const std::string& name, const fs::path& from, const ProgressFn& progress) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) throw BuildError("\"" + from.string() + "\" is not a folder");
  std::vector<fs::path> files;
  const fs::path to = Stage(name);
  fs::create_directory(to, ec);
  // Directories are created in this first pass and files are only collected, so the total is known
  // before progress is reported.
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path target = to / it->path().lexically_relative(from);
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else {
      files.push_back(it->path());
    }
    if (ec) break;
  }
  if (ec) throw BuildError("cannot copy folder \"" + from.string() + "\": " + ec.message());
  ContentCount count;
  for (const fs::path& file : files) {
    // Progress is reported before each copy with the count done so far, and once more at the end
    // with done equal to the total.
    if (progress) progress("copying the data folder", count.files, files.size());
    fs::copy_file(file, to / file.lexically_relative(from), ec);
    if (ec) throw BuildError("cannot copy \"" + file.string() + "\": " + ec.message());
    ++count.files;
    count.bytes += fs::file_size(file, ec);
  }
  if (progress) progress("copying the data folder", count.files, files.size());
  return count;
}

void StagedOutput::Commit() {
  std::error_code ec;
  if (!Exists(folder_)) {
    // A new output folder takes a single rename of the whole staging folder.
    fs::rename(staging_, folder_, ec);
    if (ec) throw BuildError("cannot put \"" + folder_.string() + "\" in place: " + ec.message());
    return;
  }
  // Into an existing folder: move each replaced item aside first, so that a
  // failure half-way can put everything back as it was.
  const fs::path replaced = staging_ / kReplacedFolder;
  fs::create_directory(replaced, ec);
  if (ec) throw BuildError("cannot create \"" + replaced.string() + "\": " + ec.message());
  struct Move {
    std::string name;
    bool hadOld;
  };
  std::vector<Move> done;
  // Undoes the completed moves in reverse order: each built item goes back into the staging
  // folder, then any old item it replaced returns to its place.
  auto undo = [&] {
    std::error_code ignored;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      fs::rename(folder_ / it->name, staging_ / it->name, ignored);
      if (it->hadOld) fs::rename(replaced / it->name, folder_ / it->name, ignored);
    }
  };
  for (const std::string& name : names_) {
    const fs::path final = folder_ / name;
    const bool hadOld = Exists(final);
    if (hadOld) fs::rename(final, replaced / name, ec);
    // The second rename runs only when the first succeeded, or when there was no old item to move
    // aside.
    if (!ec) fs::rename(staging_ / name, final, ec);
    if (ec) {
      const std::string why = ec.message();
      std::error_code ignored;
      // This item's old version is restored only if it was moved aside and the new item has not
      // taken its place; undo then restores the earlier items.
      if (hadOld && !Exists(final)) fs::rename(replaced / name, final, ignored);
      undo();
      throw BuildError("cannot put \"" + final.string() + "\" in place: " + why);
    }
    // After success, the replaced items remain in the staging folder until the destructor deletes
    // them.
    done.push_back({name, hadOld});
  }
}

}  // namespace qm::builder
