#include "archive/extractor.h"

#include <algorithm>

#include "archive/archive_error.h"
#include "archive/entry_names.h"

namespace qm::archive {
namespace {

// Progress is reported at least this often while a large file is written.
constexpr uint64_t kProgressStep = 1 << 20;

struct Planned {
  size_t entry;
  RelativePath path;
  std::string name;  // as the caller knows it, for callbacks
};

std::string JoinForDisplay(const RelativePath& path) {
  std::string s;
  for (const std::string& part : path) {
    if (!s.empty()) s += '\\';
    s += part;
  }
  return s;
}

class Progress {
 public:
  Progress(ExtractObserver& observer, uint64_t total) : observer_(observer), total_(total) {}

  void startFile(const std::string& name) {
    name_ = name;
    report();
  }
  // Nothing new (n == 0) is a sign of life while folders decode elsewhere:
  // reported, so that the caller can cancel all the same.
  void advance(uint64_t n) {
    done_ += n;
    if (n == 0 || done_ - reported_ >= kProgressStep) report();
  }
  void finish() {
    if (done_ != reported_) report();
  }

 private:
  void report() {
    reported_ = done_;
    // A total of 0 (only empty files and folders) would leave a percentage
    // undefined: such an extraction is instant and not reported.
    if (total_ == 0) return;
    if (!observer_.progress(name_, done_, total_)) Fail(ErrorKind::Cancelled, "Extraction was cancelled");
  }

  ExtractObserver& observer_;
  uint64_t total_;
  uint64_t done_ = 0;
  uint64_t reported_ = 0;
  std::string name_;
};

FileInfo InfoOf(const ArchiveEntry& e) {
  FileInfo info;
  info.modified = e.modified;
  info.attributes = e.attributes;
  return info;
}

// Written and committed on whichever thread decodes the file's folder.
class FileWriter : public EntryWriter {
 public:
  FileWriter(std::unique_ptr<OutputFile> file, FileInfo info) : file_(std::move(file)), info_(info) {}
  void write(const uint8_t* data, size_t size) override { file_->write(data, size); }
  void commit() override { file_->commit(info_); }

 private:
  std::unique_ptr<OutputFile> file_;
  FileInfo info_;
};

class Extraction : public ExtractSink {
 public:
  Extraction(ArchiveReader& reader, const std::string& destination, FileSystem& fs, ExtractObserver& observer,
             uint64_t total)
      : reader_(reader), destination_(destination), fs_(fs), observer_(observer), progress_(observer, total) {}

  std::vector<Planned*> byEntry;

  // Prepares the file at plan.path: its folders, and what to do about a file
  // already there. Null when the existing file is kept.
  std::unique_ptr<OutputFile> prepare(const Planned& plan) {
    fs_.createFolders(destination_, plan.path, plan.path.size() - 1);
    ExistingItem existing = fs_.inspect(destination_, plan.path);
    if (existing.exists) {
      if (existing.isLink) Fail(ErrorKind::IllegalName, "\"" + plan.name + "\" is a link in the destination; it is not written through");
      if (existing.isDirectory) Fail(ErrorKind::WriteFailed, "A folder is in the way of the file \"" + plan.name + "\"");
      switch (observer_.existingFile(plan.name)) {
        case ExistingFileAnswer::Keep: return nullptr;
        case ExistingFileAnswer::Cancel: Fail(ErrorKind::Cancelled, "Extraction was cancelled");
        case ExistingFileAnswer::Overwrite: break;
      }
      const uint32_t protectedBits = kAttributeReadOnly | kAttributeHidden | kAttributeSystem;
      if ((existing.attributes & protectedBits) && !observer_.replaceProtected(plan.name, existing.attributes)) return nullptr;
    }
    return fs_.createFile(destination_, plan.path);
  }

  void writeEmpty(const Planned& plan) {
    progress_.startFile(plan.name);
    std::unique_ptr<OutputFile> file = prepare(plan);
    if (file) file->commit(InfoOf(reader_.entries()[plan.entry]));
  }

  std::unique_ptr<EntryWriter> open(size_t entryIndex) override {
    const Planned& plan = *byEntry.at(entryIndex);
    progress_.startFile(plan.name);
    std::unique_ptr<OutputFile> file = prepare(plan);
    if (!file) {
      // A kept file counts as done: the progress still ends at the total.
      progress_.advance(reader_.entries()[entryIndex].size);
      return nullptr;
    }
    return std::make_unique<FileWriter>(std::move(file), InfoOf(reader_.entries()[entryIndex]));
  }

  void advance(uint64_t bytes) override { progress_.advance(bytes); }
  void completed(size_t entryIndex) override { observer_.fileCompleted(byEntry.at(entryIndex)->name); }

  Progress& progress() { return progress_; }

 private:
  ArchiveReader& reader_;
  const std::string& destination_;
  FileSystem& fs_;
  ExtractObserver& observer_;
  Progress progress_;
};

}  // namespace

void ExtractEntries(ArchiveReader& reader, const std::vector<size_t>& chosen, const std::string& destination,
                    FileSystem& fs, const NameCodec& codec, ExtractObserver& observer, const ExtractOptions& options) {
  const std::vector<ArchiveEntry>& entries = reader.entries();
  std::vector<Planned> files, folders;
  uint64_t total = 0;
  for (size_t index : chosen) {
    const ArchiveEntry& e = entries.at(index);
    RelativePath path = SafeEntryPath(e.name, codec);
    if (e.isDirectory) {
      if (options.keepFolders) folders.push_back({index, path, JoinForDisplay(path)});
      continue;
    }
    if (!options.keepFolders) path = {path.back()};
    files.push_back({index, path, JoinForDisplay(path)});
    total += e.size;
  }

  // Files with data first: a wrong password or damaged data then shows before
  // empty files and folders are made.
  Extraction extraction(reader, destination, fs, observer, total);
  fs.createFolders(destination, {}, 0);
  extraction.byEntry.assign(entries.size(), nullptr);
  std::vector<bool> withData(entries.size(), false);
  for (Planned& f : files) {
    if (entries[f.entry].hasStream) {
      extraction.byEntry[f.entry] = &f;
      withData[f.entry] = true;
    }
  }
  reader.extract(withData, extraction, options.threads);
  for (const Planned& f : files) {
    if (!entries[f.entry].hasStream) extraction.writeEmpty(f);
  }
  for (const Planned& f : folders) fs.createFolders(destination, f.path, f.path.size());
  extraction.progress().finish();

  // Folder times last, deepest first: writing into a folder changes its time.
  std::sort(folders.begin(), folders.end(), [](const Planned& a, const Planned& b) { return a.path.size() > b.path.size(); });
  for (const Planned& f : folders) {
    FileInfo info = InfoOf(entries[f.entry]);
    fs.setFolderInfo(destination, f.path, info);
  }
}

}  // namespace qm::archive
