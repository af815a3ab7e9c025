// "Set Environment": an environment value of the machine or the user, set,
// extended at either end, or deleted; the change is then announced to every
// top-level window.
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "native/registry_roots.h"
#include "script/comma_text.h"

namespace qm::native {

namespace {

constexpr const char* kMachineKey = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kUserKey = "Environment";

}  // namespace

bool SetEnvironment(NativeRun& run, const Items& items) {
  const std::string& name = items[0];
  const std::string& added = items[1];
  const std::string& mode = items[2];
  const std::string& position = items[3];
  RegRoot root = items.Flag(5) ? RegRoot::LocalMachine : RegRoot::CurrentUser;
  std::string key = items.Flag(5) ? kMachineKey : kUserKey;
  NativeMachine& machine = run.Machine();

  std::optional<RegValue> current = machine.ReadValue(root, key, name, run.View());
  if (mode == "1" && current) return true;
  std::string value = added;
  uint32_t type = current && current->type == reg_type::kExpandString ? reg_type::kExpandString : reg_type::kString;
  if (position != "2" && current) {
    std::string old = ValueText(*current);
    value = position == "1" ? old + added : added + old;
  }

  RecordId kept = 0, record = 0;
  // The value a change replaces or deletes comes back in a rollback.
  if (items.Flag(4) && current)
    kept = run.Record("Keep Registry Value", ToCommaText({RootNumberText(root), key, name,
                                                          std::to_string(current->type), HexText(current->data)}));
  // A value the change creates is wholly the product's: its undo deletes it
  // (taking the added text out would leave an empty value behind).
  if (items.Flag(4) && mode != "2")
    record = run.Record("Set Environment", ToCommaText({RootNumberText(root), key, name, added,
                                                        type == reg_type::kExpandString ? "2" : "1",
                                                        position == "2" || !current ? "TRUE" : "FALSE"}));
  std::string text = name + "=" + value;
  if (!run.Step(text, 1024)) return false;
  Attempt attempt = run.Settle(run.Change(
      [&]() -> uint32_t {
        if (mode == "2") {
          uint32_t error = machine.DeleteValue(root, key, name, run.View());
          return error == error_code::kFileNotFound ? 0 : error;
        }
        return machine.WriteValue(root, key, name, StringValue(value, type), run.View());
      },
      text), record);
  run.Settle(attempt, kept);
  if (attempt != Attempt::Done) return attempt != Attempt::Aborted;
  TraceItem(text);
  machine.BroadcastEnvironmentChange();
  return true;
}

}  // namespace qm::native
