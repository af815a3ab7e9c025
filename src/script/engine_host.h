// What the interpreter needs from the platform: time, the message pump, message
// boxes, and the machine facts and stores the start of a run consults. The engine
// implements it over Win32; tests use the defaults or small fakes. Every default
// does nothing observable, so a service that a later part of the engine provides
// can be plugged in without changing the interpreter.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  virtual uint32_t TickCount();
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
};

}  // namespace qm
