#include "native/undo_log.h"

#include <stdexcept>
#include <utility>

#include "native/native_failure.h"
#include "native/native_log_set.h"
#include "native/native_trace.h"
#include "native/registry_roots.h"
#include "native/undo_log_files.h"
#include "script/comma_text.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

// How a change's argument becomes the record's data.
enum class Argument {
  Single,     // one item: a path or a name
  CommaText,  // the caller's comma text of every item
  KeyWalk,    // root, key, value name, then each key the write will create
  FolderWalk, // each folder of the path that does not exist yet
};

struct Change {
  std::string_view change;
  std::string_view element;
  int64_t weight;
  Argument argument;
};

constexpr Change kChanges[] = {
    {"Write Registry", "Delete Registry", 512, Argument::KeyWalk},
    {"Create File", "Delete File", 1024, Argument::Single},
    {"Register File", "Unregister File", 102400, Argument::Single},
    {"Share File", "Unshare File", 512, Argument::Single},
    {"Share Self Registering File", "Unshare Self Registering File", 102912, Argument::Single},
    {"Install Assembly", "Remove Assembly", 102400, Argument::Single},
    {"Create Service", "Delete Service", 5120, Argument::Single},
    {"Install ODBC Driver", "Delete ODBC Driver", 10240, Argument::CommaText},
    {"Set Environment", "Delete Environment", 1024, Argument::CommaText},
    {"Edit INI File", "Remove INI Entry", 10240, Argument::CommaText},
    {"Create ODBC DSN", "Remove ODBC DSN", 5120, Argument::CommaText},
    {"Create Folder", "Delete Folder", 0, Argument::FolderWalk},
    // What a change replaces, for a rollback to put back: a file moved aside
    // (backup, original), a registry value (root, key, name, type, data in
    // hexadecimal) and an INI entry (file, section, key, value). An uninstall
    // does not put them back: it only clears away a backup left behind.
    {"Back Up File", "Restore File", 1024, Argument::CommaText},
    {"Keep Registry Value", "Restore Registry", 512, Argument::CommaText},
    {"Keep INI Entry", "Restore INI Entry", 1024, Argument::CommaText},
};
constexpr int64_t kKeyWeight = 512;
constexpr int64_t kFolderWeight = 1024;

// Appended in this order: the elements file last, so that it never holds a
// record another file lacks.
constexpr LogFile kWriteOrder[] = {kData, kWeight, kBitness, kElements};

const Change& ChangeNamed(std::string_view name) {
  for (const Change& c : kChanges)
    if (c.change == name) return c;
  throw std::logic_error("no undo record for the change \"" + std::string(name) + "\"");
}

// The part before the last backslash, without trailing backslash.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : WithoutTrailingBackslash(path.substr(0, slash));
}

// Offset just past the n-th line end of text.
int64_t PrefixLength(const std::string& text, size_t lines) {
  size_t at = 0;
  for (size_t i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
  return static_cast<int64_t>(at);
}

std::string FilePath(const std::string& base, int file) { return base + std::string(kNativeLogSuffixes[file]); }

}  // namespace

UndoLog::UndoLog(TVariableManager& vars, NativeMachine& machine) : vars_(vars), machine_(machine) {}

UndoLog::~UndoLog() {
  try {
    Close();
  } catch (...) {
  }
}

RecordId UndoLog::Record(const std::string& change, const std::string& argument, const std::string& bitness) {
  if (EqualsNoCase(vars_.Get("NATIVE_LOGGING"), "FALSE")) return 0;
  const Change& c = ChangeNamed(change);
  UndoRecord record{std::string(c.element), {}, c.weight, bitness};
  switch (c.argument) {
    case Argument::Single:
      record.data = ToCommaText({argument});
      break;
    case Argument::CommaText:
      record.data = argument;
      break;
    case Argument::KeyWalk: {
      std::vector<std::string> items = FromCommaText(argument);
      items.resize(3);
      std::optional<RegRoot> root = RootFromNumberText(items[0]);
      // The walk runs before the write: the keys it lists are the ones the write creates.
      std::string key = WithoutTrailingBackslash(items[1]);
      while (root && !machine_.KeyExists(*root, key, ViewOf(bitness))) {
        std::string parent = ParentOf(key);
        if (parent == key) break;
        items.push_back(key);
        record.weight += kKeyWeight;
        key = parent;
      }
      record.data = ToCommaText(items);
      break;
    }
    case Argument::FolderWalk: {
      std::vector<std::string> folders;
      std::string folder = WithoutTrailingBackslash(argument);
      while (!machine_.FolderExists(folder)) {
        std::string parent = ParentOf(folder);
        if (parent == folder) break;
        folders.push_back(folder);
        record.weight += kFolderWeight;
        folder = parent;
      }
      if (folders.empty()) return 0;
      record.data = ToCommaText(folders);
      break;
    }
  }
  pending_.push_back(std::move(record));
  pendingIds_.push_back(next_);
  return next_++;
}

void UndoLog::Drop(RecordId id) {
  if (id == 0 || EqualsNoCase(vars_.Get("NATIVE_LOGGING"), "FALSE")) return;
  for (size_t i = 0; i < pendingIds_.size(); ++i) {
    if (pendingIds_[i] != id) continue;
    pendingIds_.erase(pendingIds_.begin() + static_cast<std::ptrdiff_t>(i));
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
  // On disk already: only the last record written can be cut off again.
  if (written_.empty() || written_.back().id != id || openBase_.empty()) return;
  for (int file : {kElements, kData, kWeight, kBitness}) {
    if (uint32_t error = files_[file]->Truncate(written_.back().offsets[file]))
      throw NativeFailure("Cannot write \"" + FilePath(openBase_, file) + "\": " + machine_.ErrorText(error));
  }
  written_.pop_back();
}

std::string UndoLog::Commit(const LogTarget& target) {
  if (pending_.empty()) return {};
  if (openBase_ != target.base) {
    Close();
    Open(target);
  }
  std::array<std::string, 4> text;
  std::array<int64_t, 4> at{};
  for (int file = 0; file < 4; ++file) at[file] = files_[file]->Size();
  std::vector<Written> written;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const UndoRecord& r = pending_[i];
    Written w{pendingIds_[i], {}};
    for (int file = 0; file < 4; ++file) w.offsets[file] = at[file] + static_cast<int64_t>(text[file].size());
    written.push_back(w);
    text[kElements] += r.element + "\r\n";
    text[kData] += r.data + "\r\n";
    text[kWeight] += std::to_string(r.weight) + "\r\n";
    text[kBitness] += r.bitness + "\r\n";
  }
  for (LogFile file : kWriteOrder) {
    if (uint32_t error = files_[file]->Append(text[file]))
      throw NativeFailure("Cannot write \"" + FilePath(openBase_, file) + "\": " + machine_.ErrorText(error));
  }
  written_.insert(written_.end(), written.begin(), written.end());
  pending_.clear();
  pendingIds_.clear();
  return std::exchange(createdFolder_, std::string());
}

void UndoLog::Open(const LogTarget& target) {
  const std::string& base = target.base;
  std::string folder = ExtractFileDir(base);
  if (folder.empty() || ExtractFileName(base).empty())
    throw NativeFailure("The undo log base \"" + base + "\" names no file");
  std::vector<std::string> created;
  if (!machine_.FolderExists(folder)) {
    if (uint32_t error = CreateFolders(machine_, folder, target.adminOnly, &created))
      throw NativeFailure("Cannot create the undo log folder \"" + folder + "\": " + machine_.ErrorText(error));
    createdFolder_ = WithoutTrailingBackslash(folder);
  } else if (target.adminOnly && !machine_.FolderIsAdminOnly(folder)) {
    if (uint32_t error = machine_.SecureFolder(folder))
      throw NativeFailure("Cannot restrict the undo log folder \"" + folder + "\": " + machine_.ErrorText(error));
    // Others could have written the files there: an elevated uninstall must not
    // obey them. A file system that keeps no access rights protects nothing
    // either way, and its logs are all there is.
    if (machine_.FolderIsAdminOnly(folder))
      SetAsideUntrusted(base);
    else
      TraceSubItem("access rights are not kept in " + folder);
  }

  // A set is written whole or not at all; an empty file left by a process that
  // died while creating the set is the exception.
  size_t present = 0, empty = 0;
  for (int file = 0; file < 4; ++file) {
    if (!machine_.FileExists(FilePath(base, file))) continue;
    ++present;
    if (machine_.FileSize(FilePath(base, file)) == 0) ++empty;
  }
  if (present != 0 && present != 4 && empty != present)
    throw NativeFailure("The undo log set \"" + base + "\" is incomplete: some of its files are missing");

  for (int file = 0; file < 4; ++file) {
    uint32_t error = 0;
    files_[file] = machine_.OpenForAppend(FilePath(base, file), error);
    if (!files_[file]) {
      for (auto& f : files_) f.reset();
      throw NativeFailure("Cannot open \"" + FilePath(base, file) + "\": " + machine_.ErrorText(error ? error : 5));
    }
  }
  openBase_ = base;
  size_t records = Repair();
  // The first time this process writes here, what it finds is where its own
  // records begin.
  origins_.try_emplace(ToUpper(base), RunOrigin{records, present == 0 || empty == present, created});
}

void UndoLog::SetAsideUntrusted(const std::string& base) {
  for (int file = 0; file < 4; ++file) {
    std::string path = FilePath(base, file);
    if (!machine_.FileExists(path)) continue;
    std::string aside = path + ".untrusted";
    for (int n = 1; machine_.FileExists(aside); ++n) aside = path + ".untrusted" + std::to_string(n);
    if (uint32_t error = machine_.Rename(path, aside))
      throw NativeFailure("Cannot set aside the untrusted undo log \"" + path + "\": " + machine_.ErrorText(error));
    TraceSubItem("untrusted log set aside: " + aside);
  }
}

// Cuts the four files back to the records all of them hold; answers how many.
size_t UndoLog::Repair() {
  std::array<std::string, 4> text;
  size_t records = static_cast<size_t>(-1);
  for (int file = 0; file < 4; ++file) {
    text[file] = machine_.ReadFile(FilePath(openBase_, file)).value_or(std::string());
    records = std::min(records, CompleteLines(text[file]).size());
  }
  for (int file : {kElements, kData, kWeight, kBitness}) {
    int64_t keep = PrefixLength(text[file], records);
    if (static_cast<int64_t>(text[file].size()) == keep) continue;
    if (uint32_t error = files_[file]->Truncate(keep))
      throw NativeFailure("Cannot repair \"" + FilePath(openBase_, file) + "\": " + machine_.ErrorText(error));
    TraceSubItem("incomplete record removed from " + FilePath(openBase_, file));
  }
  return records;
}

std::optional<size_t> UndoLog::RunStart(const std::string& base) const {
  auto it = origins_.find(ToUpper(base));
  if (it == origins_.end()) return std::nullopt;
  return it->second.records;
}

void UndoLog::ForgetRun(const std::string& base) {
  auto it = origins_.find(ToUpper(base));
  if (it == origins_.end()) return;
  RunOrigin origin = it->second;
  origins_.erase(it);
  if (!openBase_.empty() && EqualsNoCase(openBase_, base)) Close();
  bool removeFiles = origin.records == 0 && origin.createdFiles;
  for (int file : {kElements, kData, kWeight, kBitness}) {
    std::string path = FilePath(base, file);
    std::optional<std::string> text = machine_.ReadFile(path);
    if (!text) continue;
    if (removeFiles) {
      if (uint32_t error = machine_.EraseFile(path))
        throw NativeFailure("Cannot delete \"" + path + "\": " + machine_.ErrorText(error));
      continue;
    }
    int64_t keep = PrefixLength(*text, std::min(origin.records, CompleteLines(*text).size()));
    if (static_cast<int64_t>(text->size()) == keep) continue;
    uint32_t error = 0;
    std::unique_ptr<AppendFile> out = machine_.OpenForAppend(path, error);
    if (out) error = out->Truncate(keep);
    if (error) throw NativeFailure("Cannot write \"" + path + "\": " + machine_.ErrorText(error));
    out->Sync();
  }
  if (!removeFiles) return;
  for (auto folder = origin.createdFolders.rbegin(); folder != origin.createdFolders.rend(); ++folder)
    if (machine_.FolderIsEmpty(*folder)) machine_.RemoveFolder(*folder);
}

void UndoLog::DiscardPending() {
  pending_.clear();
  pendingIds_.clear();
}

void UndoLog::Close() {
  for (auto& file : files_) {
    if (!file) continue;
    file->Sync();
    file.reset();
  }
  openBase_.clear();
  written_.clear();
}

}  // namespace qm::native
