// Runs a script of steps against the wizard's windows: waits for dialogs,
// acts on their controls, checks what they show, answers message boxes and
// menus, takes screenshots, and waits for the setup to end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "script.h"
#include "win32/handles.h"

namespace qm::uidriver {

struct DriverOptions {
  bool verbose = false;            // echo every step as it runs
  std::string failure_screenshot;  // where to save the screen when a step fails
};

class Driver {
 public:
  explicit Driver(DriverOptions options) : options_(std::move(options)) {}
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Runs the steps in order. Returns true when all passed; otherwise reports
  // the failing step on standard error, stops, and ends a program the script
  // started, so that a failed test leaves nothing waiting for input.
  bool Run(const std::vector<Step>& steps);

 private:
  // Runs the command at words[first]; an expect command is retried until it
  // passes or grace_seconds have passed.
  void Execute(const std::vector<std::string>& words, std::size_t first, double grace_seconds);
  void ExecuteOnce(const std::vector<std::string>& words, std::size_t first);
  void Start(const std::vector<std::string>& words, std::size_t first);
  void WaitDialog(const std::string& name, double seconds);
  void WaitGone(double seconds);
  HWND Dialog() const;
  HWND Control(const std::string& name) const;
  void Menu(const std::string& item, double seconds);
  void Answer(const std::string& button, double seconds);
  HWND MessageBoxWindow(double seconds) const;
  void ExpectMessage(const std::string& text);
  DWORD WaitExit(double seconds);
  DWORD TargetProcessId() const;

  DriverOptions options_;
  HWND dialog_ = nullptr;     // the dialog the last wait-dialog found
  std::string dialog_name_;
  DWORD dialog_pid_ = 0;
  win32::UniqueHandle started_;  // the program started by "start"
  DWORD started_pid_ = 0;
  // The process of the last dialog found, kept open so that its exit code can
  // still be read after it has ended.
  win32::UniqueHandle attached_;
};

}  // namespace qm::uidriver
