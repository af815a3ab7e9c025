/*
 * Keeps a whole machine in memory for tests. Files, folders, registry keys, ini entries, services,
 * shortcuts and data sources live in maps keyed through K. Calls whose effects lie elsewhere, such
 * as restart moves, registrar runs, started programs and pauses, are appended to lists the tests
 * read back. Public fields such as appendFailsAfter, freeSpace, failCreateFolder, failWrites,
 * serviceFailure and shortcutFailure make chosen calls fail with chosen codes. Creating calls need
 * the parent folder listed, while AddFile and AddFolder make ancestors themselves and a drive root
 * such as C: always counts as present; several changing calls report through Changing first with a
 * label of kind and path.
 */
#include "fake_machine.h"

#include <algorithm>

namespace qm::native::testing {

namespace {

std::string Parent(const std::string& path) {
  std::string p = WithoutTrailingBackslash(path);
  size_t slash = p.find_last_of('\\');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool IsDrive(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

// "*" and "?" wildcards, letters compared without case.
bool Matches(const char* mask, const char* name) {
  // An exhausted mask matches only an exhausted name.
  if (!*mask) return !*name;
  // A star first tries to match nothing, then swallows one character of the name and tries again,
  // so *.txt matches a.txt once the star has taken the a.
  if (*mask == '*') return Matches(mask + 1, name) || (*name && Matches(mask, name + 1));
  if (!*name) return false;
  // A question mark takes any one character; other letters must agree after FoldAscii.
  if (*mask != '?' && FoldAscii(*mask) != FoldAscii(*name)) return false;
  return Matches(mask + 1, name + 1);
}

// Appends go straight into the machine's file under the stored key, so what is written here is
// what Content and ReadFile return.
class FakeAppend : public AppendFile {
 public:
  FakeAppend(FakeMachine& machine, std::string key) : machine_(machine), key_(std::move(key)) {}
  uint32_t Append(const std::string& data) override {
    FakeFile& file = machine_.files[key_];
    // appendFailsAfter is a byte budget across all appends on the machine, and a negative value
    // means no limit. With a budget of 10, 8 bytes already written and 5 arriving, 2 bytes land
    // and kDiskFull is returned.
    if (machine_.appendFailsAfter >= 0 && machine_.appended + static_cast<int64_t>(data.size()) > machine_.appendFailsAfter) {
      // The max keeps a budget that is already overrun from giving a negative length.
      size_t fits = static_cast<size_t>(std::max<int64_t>(0, machine_.appendFailsAfter - machine_.appended));
      file.content += data.substr(0, fits);
      machine_.appended += static_cast<int64_t>(fits);
      return error_code::kDiskFull;
    }
    file.content += data;
    machine_.appended += static_cast<int64_t>(data.size());
    return 0;
  }
  int64_t Size() override { return static_cast<int64_t>(machine_.files[key_].content.size()); }
  uint32_t Truncate(int64_t size) override {
    // resize zero-fills when the size grows and cuts when it shrinks.
    machine_.files[key_].content.resize(static_cast<size_t>(size));
    return 0;
  }

 private:
  FakeMachine& machine_;
  std::string key_;
};

FakeFile NewFile(const std::string& name, std::string content = {}) {
  FakeFile file;
  file.name = name;
  file.content = std::move(content);
  return file;
}

}  // namespace

void FakeMachine::AddFolder(const std::string& path) {
  std::string p = WithoutTrailingBackslash(path);
  // Registers the folder and each ancestor, stopping at the drive or, for a relative path, when
  // nothing is left: C:\A\B adds C:\A\B and C:\A.
  while (!p.empty() && !IsDrive(p)) {
    folders.emplace(K(p), p);
    p = Parent(p);
  }
}

void FakeMachine::AddFile(const std::string& path, const std::string& content, std::optional<FileVersion> version,
                          int64_t time) {
  // Missing parents are created first, and an existing file at the path is replaced.
  AddFolder(Parent(path));
  FakeFile file = NewFile(path, content);
  file.version = version;
  file.time = time;
  files[K(path)] = file;
}

FakeFile* FakeMachine::File(const std::string& path) {
  auto it = files.find(K(path));
  return it == files.end() ? nullptr : &it->second;
}

std::string FakeMachine::Content(const std::string& path) {
  FakeFile* file = File(path);
  return file ? file->content : std::string();
}

std::optional<RegValue> FakeMachine::Value(RegRoot root, const std::string& key, const std::string& name,
                                           RegView view) {
  return ReadValue(root, key, name, view);
}

std::shared_ptr<void> FakeMachine::FileSystemBracket(const std::string& mode) {
  // Only records the mode. The null result means nothing runs when the caller drops it.
  brackets.push_back(mode);
  return nullptr;
}

bool FakeMachine::FolderExists(const std::string& path) {
  std::string p = WithoutTrailingBackslash(path);
  return IsDrive(p) || folders.count(K(p)) > 0;
}

bool FakeMachine::ParentExists(const std::string& path) {
  std::string parent = Parent(path);
  // A path with no backslash has no parent to check and passes.
  return parent.empty() || FolderExists(parent);
}

uint32_t FakeMachine::CreateFolder(const std::string& path, bool adminOnly) {
  std::string p = WithoutTrailingBackslash(path);
  // Checks run in a set order: an existing folder or a file of that name wins over an injected
  // failure, which wins over a missing parent. Only the direct parent is checked, and nothing
  // above it is created.
  if (FolderExists(p)) return error_code::kAlreadyExists;
  if (files.count(K(p))) return error_code::kAlreadyExists;
  if (failCreateFolder.count(K(p))) return error_code::kAccessDenied;
  if (!ParentExists(p)) return 3;
  Changing("folder " + p);
  folders.emplace(K(p), p);
  if (adminOnly) adminOnlyFolders.insert(K(p));
  return 0;
}

uint32_t FakeMachine::RemoveFolder(const std::string& path) {
  // Only the entry goes; the folder's contents are neither checked nor removed.
  return folders.erase(K(WithoutTrailingBackslash(path))) ? 0 : error_code::kFileNotFound;
}

bool FakeMachine::FolderIsEmpty(const std::string& path) {
  // The trailing backslash in the prefix keeps C:\A from matching C:\AB.
  std::string prefix = K(WithTrailingBackslash(path));
  // Folders marked unlistable always report contents, so callers never see them as empty.
  if (unlistableFolders.count(K(WithoutTrailingBackslash(path)))) return false;
  for (const auto& [key, file] : files)
    if (key.compare(0, prefix.size(), prefix) == 0) return false;
  for (const auto& [key, folder] : folders)
    if (key.compare(0, prefix.size(), prefix) == 0) return false;
  return true;
}

// Files below the folder go unless they are locked or loaded. Then subfolders that have become
// empty go, then the folder itself if nothing is left. The int parameter is ignored.
void FakeMachine::DeleteTree(const std::string& folder, int) {
  std::string prefix = K(WithTrailingBackslash(folder));
  for (auto it = files.begin(); it != files.end();) {
    bool below = it->first.compare(0, prefix.size(), prefix) == 0;
    it = below && !it->second.locked && !it->second.loaded ? files.erase(it) : std::next(it);
  }
  for (auto it = folders.begin(); it != folders.end();)
    it = it->first.compare(0, prefix.size(), prefix) == 0 && FolderIsEmpty(it->second) ? folders.erase(it) : std::next(it);
  if (FolderIsEmpty(folder)) folders.erase(K(WithoutTrailingBackslash(folder)));
}

bool FakeMachine::FolderIsAdminOnly(const std::string& path) {
  return adminOnlyFolders.count(K(WithoutTrailingBackslash(path))) > 0;
}

uint32_t FakeMachine::SecureFolder(const std::string& path) {
  adminOnlyFolders.insert(K(WithoutTrailingBackslash(path)));
  return 0;
}

int64_t FakeMachine::FileSize(const std::string& path) {
  FakeFile* file = File(path);
  return file ? static_cast<int64_t>(file->content.size()) : -1;
}

std::optional<uint32_t> FakeMachine::Attributes(const std::string& path) {
  FakeFile* file = File(path);
  if (!file) return std::nullopt;
  return file->attributes;
}

uint32_t FakeMachine::SetAttributes(const std::string& path, uint32_t attributes) {
  FakeFile* file = File(path);
  if (!file) return error_code::kFileNotFound;
  // The normal attribute counts only alone.
  file->attributes = attributes == file_attr::kNormal ? attributes : attributes & ~file_attr::kNormal;
  return 0;
}

uint32_t FakeMachine::EraseFile(const std::string& path) {
  FakeFile* file = File(path);
  if (!file) return error_code::kFileNotFound;
  // A lock is reported as a sharing violation before a loaded or read-only file gets access
  // denied.
  if (file->locked) return error_code::kSharingViolation;
  if (file->loaded || (file->attributes & file_attr::kReadOnly)) return error_code::kAccessDenied;
  files.erase(K(path));
  return 0;
}

bool FakeMachine::CanOpenExclusively(const std::string& path) {
  FakeFile* file = File(path);
  return file && !file->locked && !file->loaded && !(file->attributes & file_attr::kReadOnly);
}

uint32_t FakeMachine::Rename(const std::string& from, const std::string& to, bool replace) {
  FakeFile* file = File(from);
  if (!file) return error_code::kFileNotFound;
  if (file->locked) return error_code::kSharingViolation;
  // An existing target blocks the move unless replace is set, and even then a locked or loaded
  // target refuses it.
  if (FakeFile* existing = File(to)) {
    if (!replace) return error_code::kAlreadyExists;
    if (existing->locked || existing->loaded) return error_code::kAccessDenied;
  }
  if (!ParentExists(to)) return 3;
  Changing("file " + to);
  // The copy is taken before erasing, because erase invalidates file, which points into the map.
  FakeFile moved = *file;
  moved.name = to;
  files.erase(K(from));
  files[K(to)] = moved;
  return 0;
}

uint32_t FakeMachine::MoveAtRestart(const std::string& from, const std::string& to) {
  // The move is only recorded; the file stays where it is.
  restartMoves.emplace_back(from, to);
  return 0;
}

uint32_t FakeMachine::CancelRestartMove(const std::string& from) {
  // Removes the first pending move whose source matches through K; the target is not compared.
  auto it = std::find_if(restartMoves.begin(), restartMoves.end(),
                         [&](const auto& move) { return K(move.first) == K(from); });
  if (it == restartMoves.end()) return error_code::kFileNotFound;
  restartMoves.erase(it);
  return 0;
}

uint32_t FakeMachine::CreateEmptyFile(const std::string& path) {
  if (File(path)) return error_code::kAlreadyExists;
  if (!ParentExists(path)) return 3;
  Changing("file " + path);
  files[K(path)] = NewFile(path);
  return 0;
}

uint32_t FakeMachine::FitOnDrive(const std::string& to, const std::string& content, std::string& written) {
  // Free space is looked up by the first two characters, the drive. A drive with no entry has no
  // limit.
  auto space = freeSpace.find(K(to.substr(0, 2)));
  if (space == freeSpace.end() || static_cast<int64_t>(content.size()) <= space->second) {
    written = content;
    if (space != freeSpace.end()) space->second -= static_cast<int64_t>(content.size());
    return 0;
  }
  // With 100 bytes free and 150 to write, 100 are written, space drops to 0 and kDiskFull is
  // returned; negative space writes nothing.
  written = content.substr(0, static_cast<size_t>(std::max<int64_t>(0, space->second)));
  space->second -= static_cast<int64_t>(written.size());
  return error_code::kDiskFull;
}

uint32_t FakeMachine::CopyWithProgress(const std::string& from, const std::string& to, bool move,
                               const CopyProgress& progress) {
  FakeFile* source = File(from);
  if (!source) return error_code::kFileNotFound;
  if (File(to)) return 80;  // ERROR_FILE_EXISTS
  if (!ParentExists(to)) return 3;
  Changing("file " + to);
  FakeFile copy = *source;
  copy.name = to;
  uint32_t result = FitOnDrive(to, source->content, copy.content);
  int64_t size = static_cast<int64_t>(source->content.size());
  // Progress is asked at half and then at full size, 5 then 10 for a 10-byte file. A false answer
  // leaves a half-length file and kCancelled, and a false first answer skips the second call.
  if (result == 0 && progress && (!progress(size / 2) || !progress(size))) {
    copy.content.resize(static_cast<size_t>(size / 2));
    result = error_code::kCancelled;
  }
  // The destination is stored even after disk-full or cancelling, so a partial file remains; the
  // source is erased only when a move fully succeeds.
  files[K(to)] = copy;
  if (result == 0 && move) files.erase(K(from));
  return result;
}

uint32_t FakeMachine::CopyPlain(const std::string& from, const std::string& to, bool move) {
  return CopyWithProgress(from, to, move, nullptr);
}

std::optional<FileVersion> FakeMachine::Version(const std::string& path) {
  FakeFile* file = File(path);
  return file ? file->version : std::nullopt;
}

std::optional<int64_t> FakeMachine::WriteTime(const std::string& path) {
  FakeFile* file = File(path);
  if (!file) return std::nullopt;
  return file->time;
}

std::string FakeMachine::DateText(const std::string& path) {
  FakeFile* file = File(path);
  // The write time is shown as day N, with N the stored time.
  return file ? "day " + std::to_string(file->time) : std::string();
}

std::vector<FoundFile> FakeMachine::FindFiles(const std::string& folder, const std::string& mask, bool recurse) {
  // Keys under the folder prefix are scanned and names are returned relative to the folder. A
  // non-recursive search skips any that still contain a backslash, and the mask is tested against
  // the last name only.
  std::string prefix = K(WithTrailingBackslash(folder));
  std::vector<FoundFile> found;
  for (const auto& [key, file] : files) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    std::string relative = file.name.substr(prefix.size());
    if (!recurse && relative.find('\\') != std::string::npos) continue;
    if (!Matches(mask.c_str(), ExtractFileName(relative).c_str())) continue;
    found.push_back({relative, static_cast<int64_t>(file.content.size())});
  }
  return found;
}

std::optional<std::string> FakeMachine::ReadFile(const std::string& path) {
  FakeFile* file = File(path);
  if (!file) return std::nullopt;
  return file->content;
}

std::unique_ptr<AppendFile> FakeMachine::OpenForAppend(const std::string& path, uint32_t& error) {
  // A missing file is created empty when its parent exists; error is set only on failure.
  if (!File(path)) {
    if (!ParentExists(path)) {
      error = 3;
      return nullptr;
    }
    files[K(path)] = NewFile(path);
  }
  return std::make_unique<FakeAppend>(*this, K(path));
}

std::string FakeMachine::ReadIni(const std::string& file, const std::string& section, const std::string& key) {
  // Entries are keyed by file, section and key joined with |, and a missing one reads as empty.
  auto it = ini.find(K(file + "|" + section + "|" + key));
  return it == ini.end() ? std::string() : it->second;
}

uint32_t FakeMachine::WriteIni(const std::string& file, const std::string& section, const std::string& key,
                               const std::optional<std::string>& value) {
  if (!ParentExists(file)) return 3;
  Changing("ini " + file + "|" + section + "|" + key);
  // Writing creates an empty file entry so the ini file exists, and a null value deletes the key.
  if (!File(file)) files[K(file)] = NewFile(file);
  if (value)
    ini[K(file + "|" + section + "|" + key)] = *value;
  else
    ini.erase(K(file + "|" + section + "|" + key));
  return 0;
}

std::string FakeMachine::RegKey(RegRoot root, const std::string& key, RegView view) const {
  // Keys carry the view and the root number, so the 32- and 64-bit views never share keys; any
  // view other than Bits64 maps to 32.
  return std::string(view == RegView::Bits64 ? "64|" : "32|") + std::to_string(static_cast<uint32_t>(root)) + "|" +
         K(WithoutTrailingBackslash(key));
}

bool FakeMachine::KeyExists(RegRoot root, const std::string& key, RegView view) {
  // An empty key stands for the root and always exists.
  return WithoutTrailingBackslash(key).empty() || registry.count(RegKey(root, key, view)) > 0;
}

std::optional<RegValue> FakeMachine::ReadValue(RegRoot root, const std::string& key, const std::string& name,
                                               RegView view) {
  auto k = registry.find(RegKey(root, key, view));
  if (k == registry.end()) return std::nullopt;
  auto v = k->second.values.find(K(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second.second;
}

uint32_t FakeMachine::WriteValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value,
                                 RegView view) {
  auto failure = failWrites.find(K(WithoutTrailingBackslash(key)));
  // An injected failure for the key returns its stored code before anything changes.
  if (failure != failWrites.end()) return failure->second;
  Changing("reg " + WithoutTrailingBackslash(key) + "|" + name);
  // Every ancestor is created as an empty key, so KeyExists holds for the parents and
  // KeyHasContent sees the child.
  for (std::string k = WithoutTrailingBackslash(key); !k.empty(); k = Parent(k)) registry[RegKey(root, k, view)];
  // Values are found by K(name) but keep the name as written.
  registry[RegKey(root, key, view)].values[K(name)] = {name, value};
  return 0;
}

uint32_t FakeMachine::DeleteValue(RegRoot root, const std::string& key, const std::string& name, RegView view) {
  auto k = registry.find(RegKey(root, key, view));
  if (k == registry.end() || !k->second.values.erase(K(name))) return error_code::kFileNotFound;
  return 0;
}

bool FakeMachine::KeyHasContent(RegRoot root, const std::string& key, RegView view) {
  std::string name = RegKey(root, key, view);
  auto k = registry.find(name);
  if (k == registry.end()) return false;
  if (!k->second.values.empty()) return true;
  // A key counts as having content if it holds values or if any key begins with its name and a
  // backslash.
  std::string below = name + "\\";
  for (const auto& [other, ignored] : registry)
    if (other.compare(0, below.size(), below) == 0) return true;
  return false;
}

uint32_t FakeMachine::DeleteKey(RegRoot root, const std::string& key, RegView view) {
  std::string name = RegKey(root, key, view);
  if (!registry.count(name)) return error_code::kFileNotFound;
  std::string below = name + "\\";
  for (const auto& [other, ignored] : registry)
    if (other.compare(0, below.size(), below) == 0) return error_code::kAccessDenied;
  Changing("delete key " + WithoutTrailingBackslash(key));
  registry.erase(name);
  return 0;
}

uint32_t FakeMachine::ServiceCreate(const ServiceConfig& config) {
  if (services.count(K(config.name))) return 1073;  // ERROR_SERVICE_EXISTS
  Changing("service " + config.name);
  // A new service begins in state 1. ServiceStart sets 4, and ServiceStop returns it to 1, or to 3
  // when serviceIgnoresStop is set.
  services[K(config.name)] = Service{config, 1};
  return 0;
}

uint32_t FakeMachine::ServiceOpen(const std::string& name) {
  // An injected serviceFailure is returned even for a service that exists.
  return serviceFailure ? serviceFailure : services.count(K(name)) ? 0 : 1060;
}

uint32_t FakeMachine::ServiceStart(const std::string& name, const std::string&) {
  auto it = services.find(K(name));
  if (it == services.end()) return 1060;
  it->second.state = 4;
  return 0;
}

uint32_t FakeMachine::ServiceStop(const std::string& name) {
  auto it = services.find(K(name));
  if (it == services.end()) return 1060;
  // A service that is not running counts as stopped.
  if (it->second.state != 1) it->second.state = serviceIgnoresStop ? 3 : 1;
  return 0;
}

uint32_t FakeMachine::ServiceDelete(const std::string& name) { return services.erase(K(name)) ? 0 : 1060; }

uint32_t FakeMachine::ServiceState(const std::string& name) {
  auto it = services.find(K(name));
  // An unknown service reports state 0.
  return it == services.end() ? 0 : it->second.state;
}

std::string FakeMachine::CreateShortcut(const ShortcutSpec& spec) {
  // A non-empty shortcutFailure is returned as the error text, and the empty string returned at
  // the end marks success.
  if (!shortcutFailure.empty()) return shortcutFailure;
  if (!ParentExists(spec.linkPath)) return "Unable to create shortcut";
  Changing("link " + spec.linkPath);
  links[K(spec.linkPath)] = spec;
  // A file entry with content link is added so file queries see the shortcut.
  files[K(spec.linkPath)] = NewFile(spec.linkPath, "link");
  return {};
}

bool FakeMachine::ConfigureDataSource(int request, const std::string& driver, const std::string& attributes) {
  // The label is the text from the fifth character to the first NUL. The call is recorded whether
  // or not it succeeds, but Changing runs only on success.
  if (odbcSucceeds) Changing("dsn " + attributes.substr(4, attributes.find('\0') - 4));
  dataSources.push_back(std::to_string(request) + "|" + driver + "|" + attributes);
  return odbcSucceeds;
}

void FakeMachine::RunRegistrar(const std::string& path, bool x64, const std::string& parameters,
                               const std::function<bool()>&) {
  // Records the path, the parameters and an x64 mark; the callback is never called.
  registrations.push_back(path + "|" + parameters + (x64 ? "|x64" : ""));
}

uint32_t FakeMachine::StartProgram(const std::string&, const std::string& commandLine) {
  if (startFailure) return startFailure;
  started.push_back(commandLine);
  return 0;
}

// Returns assemblyFailure as the test set it, and nothing is recorded.
std::string FakeMachine::InstallAssembly(const std::string&, const std::string&, bool) { return assemblyFailure; }

bool FakeMachine::RemoveAssembly(const std::string& name, const std::string&) {
  removedAssemblies.push_back(name);
  // Always succeeds and records the name.
  return true;
}

// Does not wait; it only counts the calls.
void FakeMachine::Pause(unsigned, const std::function<bool()>&) { ++pauses; }

}  // namespace qm::native::testing
