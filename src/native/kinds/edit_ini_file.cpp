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

  RecordId record = 0;
  if (mode != "2" && mode != "4")
    record = run.Record("Edit INI File", ToCommaText({file, section, key, mode == "3" ? value : std::string()}));
  bool remove = mode == "2";
  if (mode == "4") {
    std::optional<std::string> rest = RemoveListEntry(machine.ReadIni(file, section, key), value);
    if (!rest) return true;
    value = *rest;
    remove = value.empty();
  } else if (mode == "1" || mode == "3") {
    std::string old = machine.ReadIni(file, section, key);
    if (mode == "1" && !old.empty()) {
      run.Drop(record);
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
  if (attempt == Attempt::Done) TraceItem(text);
  return attempt != Attempt::Aborted;
}

}  // namespace qm::native
