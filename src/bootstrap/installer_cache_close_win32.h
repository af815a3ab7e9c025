// The closing step of Apply Changes over Win32: files through the ANSI calls,
// the registrations in the process's own registry view, and the run's part
// (data file, lists, native logs) from the engine's services.
#pragma once

#include <functional>

#include "bootstrap/installer_cache_close.h"

namespace qm {

// The run's part of the closing step, from the engine's services.
struct ClosingRunHooks {
  // Each hook answers one run method of the platform. cacheBase, writeDataFile, parameterList,
  // shortcutList and the four native-log hooks are called without a check, so they must be set.
  // pinShortcuts, writeTags and removeTags may be left empty.
  std::function<std::string(bool allUsers)> cacheBase;
  std::function<void(const std::string& path)> writeDataFile;
  std::function<std::vector<std::string>()> parameterList;
  std::function<std::vector<std::string>()> shortcutList;
  std::function<void()> flushNativeLogs;
  std::function<bool()> installedNatively;
  std::function<void()> keepNativeLogs;
  std::function<void()> restoreNativeLogs;
  std::function<void()> pinShortcuts;
  std::function<void()> writeTags;
  std::function<void()> removeTags;
};

// Answers the file, folder, registry and version questions itself, and forwards every question
// about the run to hooks_.
class Win32CacheClosing : public CacheClosingPlatform {
 public:
  // The hooks are moved in and kept for the object's whole life.
  explicit Win32CacheClosing(ClosingRunHooks hooks) : hooks_(std::move(hooks)) {}

  bool WriteString(Root root, const std::string& key, const std::string& name, const std::string& value) override;
  bool WriteDword(Root root, const std::string& key, const std::string& name, uint32_t value) override;
  void DeleteKeyTree(Root root, const std::string& key) override;
  void DeleteKeyIfEmpty(Root root, const std::string& key) override;

  // The hook's result is passed on unchanged, so the hook itself must end the base with a
  // backslash, as the interface requires.
  std::string CacheBase(bool allUsers) override { return hooks_.cacheBase(allUsers); }
  bool FolderExists(const std::string& folder) override;
  bool FileExists(const std::string& path) override;
  bool CreateFolder(const std::string& folder) override;
  void ApplyCompression(const std::string& folder, bool compress) override;
  void RemoveEmptyFolder(const std::string& folder) override;
  void CopyOver(const std::string& from, const std::string& to) override;
  bool WriteTextFile(const std::string& path, const std::string& text) override;
  void RemoveFile(const std::string& path) override;
  void DeleteTree(const std::string& folder) override;
  bool RenameFolder(const std::string& from, const std::string& to) override;
  std::vector<std::string> EntriesBelow(const std::string& folder) override;
  void DeleteAtRestart(const std::string& path) override;
  bool Windows9x() override;
  int MajorVersion() override;

  void WriteDataFile(const std::string& path) override { hooks_.writeDataFile(path); }
  std::vector<std::string> ParameterList() override { return hooks_.parameterList(); }
  std::vector<std::string> ShortcutList() override { return hooks_.shortcutList(); }
  // These three hooks are optional: an unset one makes the call do nothing.
  void PinShortcuts() override { Call(hooks_.pinShortcuts); }
  void WriteTags() override { Call(hooks_.writeTags); }
  void RemoveTags() override { Call(hooks_.removeTags); }
  // Called without a check: an unset hook throws std::bad_function_call.
  void FlushNativeLogs() override { hooks_.flushNativeLogs(); }
  bool InstalledNatively() override { return hooks_.installedNatively(); }
  void KeepNativeLogs() override { hooks_.keepNativeLogs(); }
  void RestoreNativeLogs() override { hooks_.restoreNativeLogs(); }

 private:
  // An empty std::function is skipped rather than called, since calling it would throw.
  static void Call(const std::function<void()>& hook) {
    if (hook) hook();
  }

  ClosingRunHooks hooks_;
};

}  // namespace qm
