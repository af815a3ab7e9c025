// An in-memory machine for the native engine's tests: files and folders (names
// ignore letter case), the registry in two views, services, shortcuts, INI
// files, restart moves and the ODBC installer, each failure a test can ask for,
// and a hook that sees every change before it is made.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/native_machine.h"
#include "script/text.h"

namespace qm::native::testing {

struct FakeFile {
  std::string name;  // as created
  std::string content;
  std::optional<FileVersion> version;
  int64_t time = 0;
  uint32_t attributes = file_attr::kNormal;
  bool locked = false;  // held open with no sharing: no open, delete or rename
  bool loaded = false;  // a loaded library: no open or delete, but renames
};

class FakeMachine : public NativeMachine {
 public:
  // --- State ---------------------------------------------------------------
  std::map<std::string, FakeFile> files;           // upper-cased path -> file
  std::map<std::string, std::string> folders;      // upper-cased path -> as created
  std::set<std::string> adminOnlyFolders;          // upper-cased
  struct Key {
    std::map<std::string, std::pair<std::string, RegValue>> values;  // upper-cased name -> (name, value)
  };
  std::map<std::string, Key> registry;             // "view|root|KEY" -> key
  struct Service {
    ServiceConfig config;
    uint32_t state = 1;
  };
  std::map<std::string, Service> services;         // upper-cased name
  std::map<std::string, ShortcutSpec> links;       // upper-cased path
  std::map<std::string, std::string> ini;          // "FILE|SECTION|KEY" upper-cased -> value
  std::vector<std::pair<std::string, std::string>> restartMoves;
  std::vector<std::string> started, registrations, removedAssemblies;
  std::vector<std::string> dataSources;            // request|driver|attributes
  int broadcasts = 0, pauses = 0;

  // --- Failures --------------------------------------------------------------
  // Free bytes of a drive ("Q:"); a copy that does not fit fails with 112 and
  // leaves the part that fitted.
  std::map<std::string, int64_t> freeSpace;
  std::map<std::string, uint32_t> failWrites;      // upper-cased registry key -> error of its writes
  std::set<std::string> failCreateFolder;          // upper-cased
  bool odbcSucceeds = true;
  std::string shortcutFailure;
  std::string assemblyFailure = "no assembly cache";
  uint32_t serviceFailure = 0;
  bool serviceIgnoresStop = false;
  uint32_t startFailure = 0;                       // error of every program start                 // a running service that never stops
  std::set<std::string> unlistableFolders;         // upper-cased
  int64_t appendFailsAfter = -1;                   // log appends fail once this many bytes were written
  // Called with a description of every change, just before it is made.
  std::function<void(const std::string& what)> beforeChange;

  // --- Set-up helpers ----------------------------------------------------------
  static std::string K(const std::string& s) { return ToUpper(s); }
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, const std::string& content, std::optional<FileVersion> version = {},
               int64_t time = 0);
  FakeFile* File(const std::string& path);
  std::string Content(const std::string& path);
  std::optional<RegValue> Value(RegRoot root, const std::string& key, const std::string& name,
                                RegView view = RegView::Bits32);

  // --- NativeMachine -------------------------------------------------------------
  std::string ErrorText(uint32_t code) override { return "error " + std::to_string(code); }
  std::shared_ptr<void> FileSystemBracket(const std::string& mode) override;
  std::vector<std::string> brackets;  // modes of the brackets opened
  bool FileExists(const std::string& path) override { return files.count(K(path)) > 0; }
  bool FolderExists(const std::string& path) override;
  uint32_t CreateFolder(const std::string& path, bool adminOnly) override;
  uint32_t RemoveFolder(const std::string& path) override;
  bool FolderIsEmpty(const std::string& path) override;
  void DeleteTree(const std::string& folder, int passes) override;
  bool FolderIsAdminOnly(const std::string& path) override;
  uint32_t SecureFolder(const std::string& path) override;
  int64_t FileSize(const std::string& path) override;
  std::optional<uint32_t> Attributes(const std::string& path) override;
  uint32_t SetAttributes(const std::string& path, uint32_t attributes) override;
  uint32_t EraseFile(const std::string& path) override;
  bool CanOpenExclusively(const std::string& path) override;
  uint32_t Rename(const std::string& from, const std::string& to, bool replace) override;
  uint32_t MoveAtRestart(const std::string& from, const std::string& to) override;
  std::vector<std::pair<std::string, std::string>> RestartMoves() override { return restartMoves; }
  uint32_t CancelRestartMove(const std::string& from) override;
  uint32_t CreateEmptyFile(const std::string& path) override;
  uint32_t CopyWithProgress(const std::string& from, const std::string& to, bool move, const CopyProgress& progress) override;
  uint32_t CopyPlain(const std::string& from, const std::string& to, bool move) override;
  std::optional<FileVersion> Version(const std::string& path) override;
  std::optional<int64_t> WriteTime(const std::string& path) override;
  std::string DateText(const std::string& path) override;
  std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& mask, bool recurse) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenForAppend(const std::string& path, uint32_t& error) override;
  bool IsImage64(const std::string& path) override { return EndsWith64(path); }
  std::string ReadIni(const std::string& file, const std::string& section, const std::string& key) override;
  uint32_t WriteIni(const std::string& file, const std::string& section, const std::string& key,
                    const std::optional<std::string>& value) override;
  bool KeyExists(RegRoot root, const std::string& key, RegView view) override;
  std::optional<RegValue> ReadValue(RegRoot root, const std::string& key, const std::string& name,
                                    RegView view) override;
  uint32_t WriteValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value,
                      RegView view) override;
  uint32_t DeleteValue(RegRoot root, const std::string& key, const std::string& name, RegView view) override;
  bool KeyHasContent(RegRoot root, const std::string& key, RegView view) override;
  uint32_t DeleteKey(RegRoot root, const std::string& key, RegView view) override;
  uint32_t ServiceManagerOpen() override { return serviceFailure; }
  uint32_t ServiceCreate(const ServiceConfig& config) override;
  uint32_t ServiceOpen(const std::string& name) override;
  uint32_t ServiceStart(const std::string& name, const std::string& argument) override;
  uint32_t ServiceStop(const std::string& name) override;
  uint32_t ServiceDelete(const std::string& name) override;
  uint32_t ServiceState(const std::string& name) override;
  std::string CreateShortcut(const ShortcutSpec& spec) override;
  bool ConfigureDataSource(int request, const std::string& driver, const std::string& attributes) override;
  void RunRegistrar(const std::string& path, bool x64, const std::string& parameters,
                    const std::function<bool()>& stop) override;
  uint32_t StartProgram(const std::string& path, const std::string& commandLine) override;
  std::string SystemFolder(bool x64) override { return x64 ? "C:\\Windows\\Sysnative\\" : "C:\\Windows\\System32\\"; }
  void BroadcastEnvironmentChange() override { ++broadcasts; }
  std::string NewGuid() override { return "{0BADF00D-1111-2222-3333-444444444444}"; }
  std::string InstallAssembly(const std::string& path, const std::string& productCode, bool force) override;
  bool RemoveAssembly(const std::string& name, const std::string& productCode) override;
  void Pause(unsigned milliseconds, const std::function<bool()>& stop) override;

  int64_t appended = 0;

 private:
  static bool EndsWith64(const std::string& path) { return path.size() > 6 && K(path).find("64.") != std::string::npos; }
  void Changing(const std::string& what) {
    if (beforeChange) beforeChange(what);
  }
  std::string RegKey(RegRoot root, const std::string& key, RegView view) const;
  bool ParentExists(const std::string& path);
  uint32_t FitOnDrive(const std::string& to, const std::string& content, std::string& written);
};

}  // namespace qm::native::testing
