// Undoing an environment value: the text the installation added comes out
// again (the first place it occurs), or the value goes when the installation
// had replaced it. Every top-level window is told of the change.
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "native/registry_roots.h"
#include "native/undo/undo_kinds.h"

namespace qm::native {

bool UndoDeleteEnvironment(UndoStep& step, const Items& items) {
  std::optional<RegRoot> root = RootFromNumberText(items[0]);
  const std::string& key = items[1];
  const std::string& name = items[2];
  const std::string& added = items[3];
  if (!root || name.empty()) {
    step.NotUndone("The undo record names no environment value: " + items[0] + "," + key + "," + name);
    return step.Progress(name + "=");
  }
  NativeMachine& machine = step.machine;
  RegView view = step.run.View();
  uint32_t type = items[4] == "1" ? reg_type::kString : reg_type::kExpandString;
  std::optional<RegValue> current = machine.ReadValue(*root, key, name, view);
  std::string remaining;
  bool change = current.has_value();
  if (current && !items.Flag(5)) {
    std::string text = ValueText(*current);
    size_t at = added.empty() ? std::string::npos : text.find(added);
    // What the user took out already stays out; the value is left alone.
    change = !text.empty() && at != std::string::npos;
    remaining = change ? text.erase(at, added.size()) : text;
  }
  std::string object = name + "=" + remaining;
  if (change) {
    Attempt attempt = step.Change(
        [&]() -> uint32_t {
          if (!items.Flag(5)) return machine.WriteValue(*root, key, name, StringValue(remaining, type), view);
          uint32_t error = machine.DeleteValue(*root, key, name, view);
          return error != 0 && machine.ReadValue(*root, key, name, view) ? error : 0;
        },
        object);
    if (!step.GoesOn(attempt)) return false;
    if (attempt == Attempt::Done) {
      TraceItem(object);
      machine.BroadcastEnvironmentChange();
    }
  }
  return step.Progress(object);
}

}  // namespace qm::native
