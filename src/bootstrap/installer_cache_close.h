// The closing step of a successful Apply Changes (through Windows Installer or
// the native engine): after an install the setup is copied into its installer
// cache folder and the product is registered with the system's list of
// installed programs; after a removal the cache folder goes (a folder still in
// use is renamed beside it and deleted at the next restart; the native logs are
// kept when still needed) and the registrations are deleted.
//
// The cache folder is the cache base + REVISIONCODE: a revision code that is
// empty or more than one folder name would make it the base shared by every
// product, or a folder outside it, so the step is then skipped with a trace line.
#pragma once

#include <string>
#include <vector>

#include "bootstrap/uninstall_entry.h"

namespace qm {

class TVariableManager;
struct CompiledScript;
struct Session;

struct CloseRequest {
  bool install = false;
  bool uninstall = false;
  bool nativeEngine = false;
  // The package of a new instance made for this run (Windows Installer); empty
  // otherwise, and the package beside the setup is cached.
  std::string newInstancePackage;
};

// The machine and the run as the closing step needs them.
class CacheClosingPlatform : public EntryRegistry {
 public:
  // --- Files --------------------------------------------------------------------
  virtual std::string CacheBase(bool allUsers) = 0;  // with a trailing backslash
  virtual bool FolderExists(const std::string& folder) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Creates the folder with its parents; false when it does not exist afterwards.
  virtual bool CreateFolder(const std::string& folder) = 0;
  virtual void ApplyCompression(const std::string& folder, bool compress) = 0;
  virtual void RemoveEmptyFolder(const std::string& folder) = 0;
  // Clears the target's attributes and copies over it; failures are ignored.
  virtual void CopyOver(const std::string& from, const std::string& to) = 0;
  virtual bool WriteTextFile(const std::string& path, const std::string& text) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  // Everything below the folder and the folder, in three passes; never through a link.
  virtual void DeleteTree(const std::string& folder) = 0;
  virtual bool RenameFolder(const std::string& from, const std::string& to) = 0;
  // The files and folders below a folder, each folder after what it holds.
  virtual std::vector<std::string> EntriesBelow(const std::string& folder) = 0;
  virtual void DeleteAtRestart(const std::string& path) = 0;

  // --- The system ---------------------------------------------------------------
  virtual bool Windows9x() = 0;
  virtual int MajorVersion() = 0;

  // --- The run ------------------------------------------------------------------
  // The data file, written in full.
  virtual void WriteDataFile(const std::string& path) = 0;
  virtual std::vector<std::string> ParameterList() = 0;
  virtual std::vector<std::string> ShortcutList() = 0;
  // The native engine's part: taskbar pins, its pending records, its logs.
  virtual void PinShortcuts() = 0;
  virtual void FlushNativeLogs() = 0;
  virtual bool InstalledNatively() = 0;
  virtual void KeepNativeLogs() = 0;
  virtual void RestoreNativeLogs() = 0;
  // The software identification tags.
  virtual void WriteTags() = 0;
  virtual void RemoveTags() = 0;
};

// The closing step. Throws ScriptError when a registration cannot be written.
void CloseApplyChanges(TVariableManager& vars, Session& session, const CompiledScript& script,
                       CacheClosingPlatform& platform, const CloseRequest& request);

// Whether a revision code can name a cache folder of its own below the base.
bool IsCacheFolderName(const std::string& name);

}  // namespace qm
