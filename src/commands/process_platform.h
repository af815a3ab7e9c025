// What the process, service, restart, scheduled-task, tray and plug-in commands
// need of the operating system. The engine implements it over Win32
// (process_platform_win32.cpp): programs and plug-ins run there on worker
// threads that the calling (GUI) thread waits for, keeping the wizard alive and
// following the cancel. Tests use a recording fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/plugin_call.h"
#include "commands/run_jobs.h"
#include "commands/scheduled_tasks.h"

namespace qm {

struct ProcessEntry {
  uint32_t id = 0;
  std::string exeName;  // file name of the executable, as the system lists it
};

struct TopWindow {
  uintptr_t handle = 0;
  std::string className;
  std::string title;
};

enum class Hive { CurrentUser, LocalMachine };

class ProcessPlatform {
 public:
  virtual ~ProcessPlatform() = default;

  // --- Programs -----------------------------------------------------------------
  // Each runs the job on a worker thread (with the file-system bracket of the
  // bitness mode) and returns when it ended, was cancelled or given up.
  virtual RunResult RunProgram(const RunJob& job, const std::string& bitnessMode) = 0;
  virtual RunResult RunProgramAs(const RunAsJob& job, const std::string& bitnessMode) = 0;
  virtual std::string CurrentFolder() = 0;
  virtual void SetCurrentFolder(const std::string& folder) = 0;

  // --- Files of a light-mode run ----------------------------------------------------
  // The engine's own program file without anything appended to it; empty
  // optional when it cannot be read.
  virtual std::optional<std::string> EngineImage() = 0;
  // The folder of the engine's program file, with a trailing backslash.
  virtual std::string EngineFolder() = 0;
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Creates a file that must not exist yet; false when it exists or cannot be
  // written whole (nothing is left behind then).
  virtual bool CreateNewFile(const std::string& path, const std::string& data) = 0;
  virtual bool CopyToNewFile(const std::string& from, const std::string& to) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Deletes a file now; false when it cannot (it is in use, say).
  virtual bool RemoveFile(const std::string& path) = 0;
  // Has the system delete a file when it restarts.
  virtual void DeleteAtRestart(const std::string& path) = 0;
  // Whether two paths name the same folder.
  virtual bool SameFolder(const std::string& a, const std::string& b) = 0;

  // --- Processes and windows ----------------------------------------------------------
  virtual std::vector<ProcessEntry> Processes() = 0;
  virtual uint32_t OwnProcessId() = 0;
  // Ends a process and waits a little for it to be gone; false when it could
  // not be ended.
  virtual bool EndProcess(uint32_t id) = 0;
  // The top-level windows, in Z order.
  virtual std::vector<TopWindow> TopLevelWindows() = 0;
  // Asks a window to close (cancel mode, then close).
  virtual void AskToClose(uintptr_t window) = 0;

  // --- Services -------------------------------------------------------------------------
  // The current state of a service (1 stopped ... 7 paused), or 0 when the
  // service manager, the service or its status cannot be reached.
  virtual int ServiceState(const std::string& computer, const std::string& service) = 0;

  // --- Restart ----------------------------------------------------------------------------
  // Writes a string value, creating the key when missing; false on failure.
  virtual bool WriteRegistryString(Hive hive, const std::string& key, const std::string& name,
                                   const std::string& data) = 0;
  // Asks the system to restart (with the shutdown privilege); false when it
  // refused.
  virtual bool RequestRestart() = 0;

  // --- Scheduled tasks ----------------------------------------------------------------------
  // The local date and time now.
  virtual LocalTime Now() = 0;
  // Both do nothing when the task scheduler is not running; failures are silent.
  virtual void ScheduleTask(const TaskPlan& plan) = 0;
  virtual void DeleteScheduledTask(const std::string& computer, const std::string& name) = 0;

  // --- Notification area ---------------------------------------------------------------------
  // The wizard's window hidden (and, when showIcon, the tray icon and the
  // taskbar overlay shown), and remembered as hidden in the tray.
  virtual void HideToTray(bool showIcon) = 0;
  virtual void ShowTrayIcon() = 0;
  // The wizard's window back on top, no longer hidden in the tray.
  virtual void RestoreFromTray() = 0;
  virtual void RemoveTrayIcon() = 0;

  // --- Plug-ins ------------------------------------------------------------------------------
  // Calls a plug-in library on a worker thread, under the exception guard.
  virtual PluginReply CallPlugin(const PluginCall& call) = 0;

  // --- Messages ------------------------------------------------------------------------------
  // An error box; the taskbar shows the error state while it is open.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};

}  // namespace qm
