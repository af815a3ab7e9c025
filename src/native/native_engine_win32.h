// The native engine of a setup run over Win32: the machine, the user, the
// thread host and the engine itself, set as the engine of the install-time
// commands for as long as it lives.
#pragma once

#include "native/native_commands.h"
#include "native/native_thread_win32.h"
#include "native/native_user_win32.h"
#include "native/run_surroundings.h"
#include "native/undo_log_files.h"
#include "native/win32_machine.h"

namespace qm {
class Interpreter;
}

namespace qm::native {

class Win32NativeEngine {
 public:
  explicit Win32NativeEngine(Interpreter& in, ApplyChangesSteps* steps = nullptr);
  ~Win32NativeEngine();
  Win32NativeEngine(const Win32NativeEngine&) = delete;
  Win32NativeEngine& operator=(const Win32NativeEngine&) = delete;

  TNativeEngine& Engine() { return engine_; }
  // Writes what is pending to the logs in force and closes them (before the log
  // base changes).
  void FlushLogs();
  // Keeps the log set in force in memory while its folder is removed, and writes
  // it back afterwards.
  void KeepLogs();
  void RestoreLogs();

 private:
  Interpreter& in_;
  Win32Machine machine_;
  RunSurroundings surroundings_;
  Win32NativeUser user_;
  TNativeEngine engine_;
  Win32NativeThreadHost host_;
  KeptLogs kept_;
};

}  // namespace qm::native
