// The native engine's machine over Win32.
#pragma once

#include "native/native_machine.h"

namespace qm::native {

// Every member overrides a virtual of NativeMachine, so callers reach this class through that
// base, and each signature here must keep matching the base declaration exactly or the override
// fails to compile. No fields are declared here.
class Win32Machine : public NativeMachine {
 public:
  std::string ErrorText(uint32_t code) override;
  // The shared_ptr<void> carries no typed interface. Holders keep it only for its lifetime, and
  // whatever its deleter does runs when the last copy is released.
  std::shared_ptr<void> FileSystemBracket(const std::string& bitnessMode) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  uint32_t CreateFolder(const std::string& path, bool adminOnly) override;
  uint32_t RemoveFolder(const std::string& path) override;
  bool FolderIsEmpty(const std::string& path) override;
  void DeleteTree(const std::string& folder, int passes) override;
  bool FolderIsAdminOnly(const std::string& path) override;
  uint32_t SecureFolder(const std::string& path) override;
  int64_t FileSize(const std::string& path) override;
  // The optional return keeps "no result" apart from every attribute value, including zero.
  std::optional<uint32_t> Attributes(const std::string& path) override;
  uint32_t SetAttributes(const std::string& path, uint32_t attributes) override;
  uint32_t EraseFile(const std::string& path) override;
  bool CanOpenExclusively(const std::string& path) override;
  uint32_t Rename(const std::string& from, const std::string& to, bool replace) override;
  uint32_t MoveAtRestart(const std::string& from, const std::string& to) override;
  std::vector<std::pair<std::string, std::string>> RestartMoves() override;
  uint32_t CancelRestartMove(const std::string& from) override;
  uint32_t CreateEmptyFile(const std::string& path) override;
  uint32_t CopyWithProgress(const std::string& from, const std::string& to, bool move, const CopyProgress& progress) override;
  uint32_t CopyPlain(const std::string& from, const std::string& to, bool move) override;
  std::optional<FileVersion> Version(const std::string& path) override;
  std::optional<int64_t> WriteTime(const std::string& path) override;
  std::string DateText(const std::string& path) override;
  std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& mask, bool recurse) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  // The caller owns the returned appender. error is taken by reference so the call can hand back a
  // code beside the pointer.
  std::unique_ptr<AppendFile> OpenForAppend(const std::string& path, uint32_t& error) override;
  bool IsImage64(const std::string& path) override;
  std::string ReadIni(const std::string& file, const std::string& section, const std::string& key) override;
  // value is optional, so an absent value is a different request from an empty string, and callers
  // must not fold the two together.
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
  uint32_t ServiceManagerOpen() override;
  uint32_t ServiceCreate(const ServiceConfig& config) override;
  uint32_t ServiceOpen(const std::string& name) override;
  uint32_t ServiceStart(const std::string& name, const std::string& argument) override;
  uint32_t ServiceStop(const std::string& name) override;
  uint32_t ServiceDelete(const std::string& name) override;
  uint32_t ServiceState(const std::string& name) override;
  std::string CreateShortcut(const ShortcutSpec& spec) override;
  bool ConfigureDataSource(int request, const std::string& driver, const std::string& attributes) override;
  // stop is taken by const reference and must stay valid until the call returns. Pause takes the
  // same kind of callback.
  void RunRegistrar(const std::string& path, bool x64, const std::string& parameters,
                    const std::function<bool()>& stop) override;
  uint32_t StartProgram(const std::string& path, const std::string& commandLine) override;
  std::string SystemFolder(bool x64) override;
  void BroadcastEnvironmentChange() override;
  std::string NewGuid() override;
  std::string InstallAssembly(const std::string& path, const std::string& productCode, bool force) override;
  bool RemoveAssembly(const std::string& name, const std::string& productCode) override;
  // milliseconds is unsigned, so a negative count from a caller arrives as a very large wait.
  void Pause(unsigned milliseconds, const std::function<bool()>& stop) override;
};

}  // namespace qm::native
