/*
 * Builds the machine, user, surroundings, engine and thread host in declaration order, loads the
 * script's native catalog and total, and makes the engine the one the install-time commands use
 * until it is destroyed.
 */
#include "native/native_engine_win32.h"

#include "script/interpreter.h"

namespace qm::native {

Win32NativeEngine::Win32NativeEngine(Interpreter& in, ApplyChangesSteps* steps)
    : in_(in),
      surroundings_(in),
      user_(in.GetSession()),
      engine_(in.Vars(), machine_, user_, surroundings_),
      host_(in.GetSession()) {
  engine_.SetScript(in.Script().nativeFiles, in.Script().payloadTotal);
  SetNativeEngine(&engine_, &host_, steps);
}

Win32NativeEngine::~Win32NativeEngine() {
  // Only clears the registration while it is still this engine, and swallows any failure to close
  // the log so the destructor never throws.
  if (CurrentNativeEngine() == &engine_) SetNativeEngine(nullptr, nullptr);
  try {
    engine_.log.Close();
  } catch (...) {
  }
}

void Win32NativeEngine::KeepLogs() {
  engine_.log.Close();
  kept_ = native::KeepLogs(machine_, surroundings_.LogBase());
}

void Win32NativeEngine::RestoreLogs() { native::RestoreLogs(machine_, kept_); }

void Win32NativeEngine::FlushLogs() {
  engine_.log.Commit({surroundings_.LogBase(), IsTrue(in_.Vars().Get("ALLUSERS"))});
  engine_.log.Close();
}

}  // namespace qm::native
