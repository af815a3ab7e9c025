// Undoing shared and self-registering files: "Unshare File" counts the file's
// use in SharedDlls down and removes the file when no product uses it any more;
// "Unshare Self Registering File" also unregisters it then; "Unregister File"
// unregisters a file the installation registered.
#include "native/native_failure.h"
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "native/undo/undo_kinds.h"
#include "script/text.h"

namespace qm::native {

namespace {

constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
constexpr uint32_t kUnreadableCount = 10000;

bool IsProgram(const std::string& path) {
  std::string name = ExtractFileName(path);
  return EqualsNoCase(name.substr(ExtractFileBaseName(path).size()), ".EXE");
}

bool Unshare(UndoStep& step, const std::string& path, bool selfRegistering) {
  std::string place = std::string("HKEY_LOCAL_MACHINE\\") + kSharedDlls + "\\" + path;
  if (!step.Progress(place)) return false;
  NativeMachine& machine = step.machine;
  RegView view = step.run.View();
  std::optional<RegValue> value = machine.ReadValue(RegRoot::LocalMachine, kSharedDlls, path, view);
  if (!value) return true;
  std::optional<uint32_t> read = ValueDword(*value);
  uint32_t count = read ? *read : kUnreadableCount;
  count = count == 0 ? 0 : count - 1;
  Attempt attempt = step.Change(
      [&]() -> uint32_t {
        if (count != 0) return machine.WriteValue(RegRoot::LocalMachine, kSharedDlls, path, DwordValue(count), view);
        uint32_t error = machine.DeleteValue(RegRoot::LocalMachine, kSharedDlls, path, view);
        return error != 0 && machine.ReadValue(RegRoot::LocalMachine, kSharedDlls, path, view) ? error : 0;
      },
      place);
  if (!step.GoesOn(attempt)) return false;
  if (count == 0 && attempt == Attempt::Done) {
    // No product uses the file any more.
    if (selfRegistering) {
      if (!step.Progress("unregsvr32 " + path, 0)) return false;
      std::string failure = UnregisterFile(step, path);
      if (!failure.empty()) {
        if (step.uninstall) throw NativeFailure(failure);
        step.NotUndone(failure);
      }
    }
    attempt = step.Change([&] { return RemoveInstalledFile(step.run, path); }, path);
    if (!step.GoesOn(attempt)) return false;
  }
  TraceItem(path);
  return true;
}

}  // namespace

std::string UnregisterFile(UndoStep& step, const std::string& path) {
  NativeMachine& machine = step.machine;
  // A file that is gone has nothing left to unregister.
  if (!machine.FileExists(path)) return {};
  if (!IsProgram(path)) {
    machine.RunRegistrar(path, machine.IsImage64(path), "\"" + path + "\" /u /s", step.StopTest());
    return {};
  }
  if (uint32_t error = machine.StartProgram(path, "\"" + path + "\" /unregserver"))
    return "Cannot start \"" + path + "\" to unregister it: " + machine.ErrorText(error);
  return {};
}

bool UndoUnshareFile(UndoStep& step, const Items& items) { return Unshare(step, items[0], false); }

bool UndoUnshareSelfRegisteringFile(UndoStep& step, const Items& items) { return Unshare(step, items[0], true); }

bool UndoUnregisterFile(UndoStep& step, const Items& items) {
  const std::string& path = items[0];
  if (!step.Progress("unregsvr32 " + path)) return false;
  std::string failure = UnregisterFile(step, path);
  if (!failure.empty()) {
    // An uninstall ends here; a rollback goes on without this step.
    if (step.uninstall) throw NativeFailure(failure);
    step.NotUndone(failure);
    return true;
  }
  TraceItem(path);
  return true;
}

}  // namespace qm::native
