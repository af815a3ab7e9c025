// What the interpreter needs from the platform: time, the message pump, message
// boxes, and the machine facts and stores the start of a run consults. The engine
// implements it over Win32; tests use the defaults or small fakes. Every default
// does nothing observable, so a service that a later part of the engine provides
// can be plugged in without changing the interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  virtual uint32_t TickCount();
  // Whole seconds of the wall clock: the loop head formats DATE and TIME again only
  // when this moves. Read every command, so it must cost no more than a clock read.
  virtual uint64_t ClockSecond();
  // Processes every pending window message of the GUI thread.
  virtual void PumpMessages() {}
  // A message box with the message caption and the error icon, owned by the desktop.
  virtual void ShowError(const std::string& caption, const std::string& text) { (void)caption, (void)text; }
  // Ends the process at once (compilation failure, removable medium gone).
  [[noreturn]] virtual void ExitProcess(int code);

  // Machine facts for the predefined variables.
  virtual bool IsAdministrator() { return false; }
  virtual std::string ShortDate() { return {}; }
  virtual std::string LongTime() { return {}; }
  virtual std::string RegisteredOwner() { return {}; }
  virtual std::string RegisteredOrganization() { return {}; }
  virtual bool GlassEnabled() { return false; }
  // The program files folder, or for a non-administrator the parent of the user's
  // documents folder; with a trailing backslash.
  virtual std::string DefaultTargetBase(bool administrator) { (void)administrator; return {}; }
  // Whether the drive of path is a fixed disk.
  virtual bool IsFixedDrive(const std::string& path) { (void)path; return true; }
  virtual bool FolderExists(const std::string& path);
  virtual bool FileExists(const std::string& path);
  // Creates an empty file (false on failure) / deletes a file (failures ignored).
  virtual bool CreateEmptyFile(const std::string& path);
  virtual void RemoveFile(const std::string& path);
  // Creates a folder with its missing parents; the folders it created, outermost
  // first, are appended to created. False when the folder does not exist afterwards.
  virtual bool ForceFolder(const std::string& path, std::vector<std::string>& created);
  virtual void RemoveFolder(const std::string& path);
  // Deletes a folder's whole tree and the folder; never follows a link out of it.
  virtual void DeleteTree(const std::string& path);

  // Registry, through the 32-bit view unless view64 is set. Failures read as empty.
  enum class Hive { LocalMachine, CurrentUser, ClassesRoot };
  virtual std::string ReadRegistryString(Hive hive, const std::string& key, const std::string& value,
                                         bool view64 = false) {
    (void)hive, (void)key, (void)value, (void)view64;
    return {};
  }
  virtual void DeleteRegistryValue(Hive hive, const std::string& key, const std::string& value) {
    (void)hive, (void)key, (void)value;
  }

  // Windows Installer, bound at run time: the product's state (5 = installed; -1
  // unknown or no installer) and a product property such as "PackageCode".
  virtual int MsiProductState(const std::string& productCode) { (void)productCode; return -1; }
  virtual std::string MsiProductInfo(const std::string& productCode, const std::string& property) {
    (void)productCode, (void)property;
    return {};
  }

  // Marks this run as the running instance of a product. Returns false when another
  // live run holds the mark; a mark left behind by a run that ended without removing
  // it does not count. The mark lasts until ReleaseInstance or the process ends.
  virtual bool AcquireInstance(const std::string& markerPath);
  virtual void ReleaseInstance(const std::string& markerPath);
};

}  // namespace qm
