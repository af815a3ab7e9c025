// Undoing ODBC: "Delete ODBC Driver" counts the driver's use down and, when no
// installation uses it any more, removes its files and its registration;
// "Remove ODBC DSN" removes a data source through the ODBC installer (a failure
// there is not reported).
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "native/undo/undo_kinds.h"
#include "script/text.h"

namespace qm::native {

namespace {

constexpr const char* kDrivers = "SOFTWARE\\ODBC\\ODBCINST.INI\\";
constexpr const char* kDriverList = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
// The request passed to ConfigureDataSource picks the system or the user removal by the record's
// third item.
constexpr int kRemoveSystemDsn = 6;
constexpr int kRemoveUserDsn = 3;

bool RemoveDriverFile(UndoStep& step, const std::string& path) {
  // An empty path counts as removed. A failure that was not aborted still answers true, so the
  // other file and the registration are still tried.
  if (path.empty()) return true;
  Attempt attempt = step.Change([&] { return RemoveInstalledFile(step.run, path); }, path);
  if (attempt == Attempt::Done) TraceSubItem(path);
  return step.GoesOn(attempt);
}

}  // namespace

bool UndoDeleteOdbcDriver(UndoStep& step, const Items& items) {
  const std::string& driver = items[0];
  // Progress comes before any check, so a cancelled uninstall stops here even for a damaged
  // record.
  if (!step.Progress(driver)) return false;
  if (driver.empty()) {
    step.NotUndone("The undo record names no ODBC driver");
    return true;
  }
  NativeMachine& machine = step.machine;
  RegView view = step.run.View();
  std::string key = kDrivers + driver;
  // A driver whose registration is gone has no count left: its files go.
  uint32_t usage = 1;
  // With no registration, usage stays 1, so the decrement below reaches 0 and the files and keys
  // go. A count of 0 or one that is not a number is also treated as 1.
  bool registered = machine.KeyExists(RegRoot::LocalMachine, key, view);
  if (registered) {
    std::optional<RegValue> count = machine.ReadValue(RegRoot::LocalMachine, key, "UsageCount", view);
    std::optional<uint32_t> read = count ? ValueDword(*count) : std::nullopt;
    if (read && *read > 0) usage = *read;
  }
  // For example, a UsageCount of 3 is written back as 2 and nothing is removed; a count of 1 falls
  // to 0 and removal goes on.
  --usage;
  if (usage != 0) {
    std::string object = key + "\\UsageCount\\" + std::to_string(usage);
    Attempt attempt = step.Change(
        [&] { return machine.WriteValue(RegRoot::LocalMachine, key, "UsageCount", DwordValue(usage), view); }, object);
    if (attempt == Attempt::Done) TraceSubItem(object);
    return step.GoesOn(attempt);
  }
  // Files go before the registration. If the first file's removal aborts, the second is not tried.
  if (!RemoveDriverFile(step, items[1]) || !RemoveDriverFile(step, items[2])) return false;
  Attempt attempt = step.Change(
      [&]() -> uint32_t {
        uint32_t error = machine.DeleteKey(RegRoot::LocalMachine, key, view);
        return error != 0 && machine.KeyExists(RegRoot::LocalMachine, key, view) ? error : 0;
      },
      key);
  if (!step.GoesOn(attempt)) return false;
  // A key that could not be deleted keeps its entry in the driver list, and the step still goes
  // on.
  if (attempt != Attempt::Done) return true;
  // This removes the driver's name from the ODBC Drivers list. A failure counts only while the
  // value can still be read.
  attempt = step.Change(
      [&]() -> uint32_t {
        uint32_t error = machine.DeleteValue(RegRoot::LocalMachine, kDriverList, driver, view);
        return error != 0 && machine.ReadValue(RegRoot::LocalMachine, kDriverList, driver, view) ? error : 0;
      },
      key);
  if (attempt == Attempt::Done) TraceSubItem(driver);
  return step.GoesOn(attempt);
}

bool UndoRemoveOdbcDsn(UndoStep& step, const Items& items) {
  const std::string& name = items[0];
  if (!step.Progress(name)) return false;
  // The attributes are a list of strings, each ended by a null character, with one more null after
  // the last. The nul string builds them, since a literal null would end the text.
  const std::string nul(1, '\0');
  if (step.machine.ConfigureDataSource(items.Flag(2) ? kRemoveSystemDsn : kRemoveUserDsn, items[1],
                                       "DSN=" + name + nul + nul))
    TraceItem(name);
  // The installer's answer only decides whether the name is traced; the step always goes on.
  return true;
}

}  // namespace qm::native
