// "Edit INI File": one key of an INI file written, written when absent,
// deleted, or treated as a list ("a, b") that a value is added to or removed
// from.
#include "native/kinds/kinds.h"
#include "native/list_text.h"
#include "native/native_trace.h"
#include "script/comma_text.h"
#include "script/text.h"

namespace qm::native {

bool EditIniFile(NativeRun& run, const Items& items) {
  const std::string& file = items[0];
  const std::string& section = items[1];
  const std::string& key = items[2];
  const std::string& mode = items[4];
  std::string value = items[3];
  NativeMachine& machine = run.Machine();

  // A file the edit creates goes again with the entry; an entry it replaces or
  // removes comes back in a rollback.
  RecordId created = 0, kept = 0, record = 0;
  bool writes = mode != "2" && mode != "4";
  if (writes && !machine.FileExists(file)) {
    created = run.Record("Create File", file);
  } else if (!(mode == "1" && machine.FileExists(file))) {
    std::string old = machine.ReadIni(file, section, key);
    if (!old.empty()) kept = run.Record("Keep INI Entry", ToCommaText({file, section, key, old}));
  }
  if (writes)
    record = run.Record("Edit INI File", ToCommaText({file, section, key, mode == "3" ? value : std::string()}));
  auto dropAll = [&] {
    run.Drop(record);
    run.Drop(kept);
    run.Drop(created);
  };
  bool remove = mode == "2";
  if (mode == "4") {
    std::optional<std::string> rest = RemoveListEntry(machine.ReadIni(file, section, key), value);
    if (!rest) {
      dropAll();
      return true;
    }
    value = *rest;
    remove = value.empty();
  } else if (mode == "1" || mode == "3") {
    std::string old = machine.ReadIni(file, section, key);
    if (mode == "1" && !old.empty()) {
      dropAll();
      return true;
    }
    if (mode == "3" && !old.empty()) value += ", " + old;
  }

  std::string text = file + ": [" + section + "] " + key + "=" + value;
  if (!run.Step(file + ": [" + section + "]" + " " + key + "=" + value, 10240)) return false;
  Attempt attempt = run.Settle(
      run.Change(
          [&] { return machine.WriteIni(file, section, key, remove ? std::nullopt : std::optional<std::string>(value)); },
          text),
      record);
  if (attempt != Attempt::Done) dropAll();
  if (attempt == Attempt::Done) TraceItem(text);
  return attempt != Attempt::Aborted;
}

}  // namespace qm::native
