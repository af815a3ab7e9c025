// Undoing registry writes: "Delete Registry" removes the value a write made and
// the keys it created (deepest first, stopping at one that still holds
// something); "Restore Registry" puts back, in a rollback, the value a write
// replaced.
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "native/registry_roots.h"
#include "native/undo/undo_kinds.h"
#include "script/text.h"

namespace qm::native {

namespace {

std::string Place(RegRoot root, const std::string& key, const std::string& name) {
  return RootName(root) + "\\" + key + "\\" + name;
}

}  // namespace

bool UndoDeleteRegistry(UndoStep& step, const Items& items) {
  std::optional<RegRoot> root = RootFromNumberText(items[0]);
  const std::string& key = items[1];
  const std::string& name = items[2];
  if (!root) {
    step.NotUndone("The undo record names no registry root: " + items[0]);
    return step.Progress(items[0] + "\\" + key + "\\" + name);
  }
  NativeMachine& machine = step.machine;
  RegView view = step.run.View();
  std::string place = Place(*root, key, name);
  Attempt attempt = step.Change(
      [&]() -> uint32_t {
        uint32_t error = machine.DeleteValue(*root, key, name, view);
        return error != 0 && machine.ReadValue(*root, key, name, view) ? error : 0;
      },
      place);
  if (!step.GoesOn(attempt)) return false;
  if (attempt == Attempt::Done) TraceSubItem(place);

  for (size_t i = 3; i < items.Size(); ++i) {
    const std::string& created = items[i];
    // A key the write did not create is never listed; an empty one would be the root.
    if (WithoutTrailingBackslash(created).empty() || machine.KeyHasContent(*root, created, view)) break;
    std::string object = RootName(*root) + "\\" + created;
    attempt = step.Change(
        [&]() -> uint32_t {
          uint32_t error = machine.DeleteKey(*root, created, view);
          return error != 0 && machine.KeyExists(*root, created, view) ? error : 0;
        },
        object);
    if (!step.GoesOn(attempt)) return false;
    if (attempt != Attempt::Done) break;
    TraceSubItem(object);
  }
  return step.Progress(place);
}

bool UndoRestoreRegistry(UndoStep& step, const Items& items) {
  std::optional<RegRoot> root = RootFromNumberText(items[0]);
  const std::string& key = items[1];
  const std::string& name = items[2];
  std::optional<uint32_t> type = ParseDword(items[3]);
  if (!root || !type) {
    step.NotUndone("The undo record names no registry value: " + items[0] + "," + key + "," + name);
    return step.Progress(key + "\\" + name);
  }
  std::string place = Place(*root, key, name);
  // An uninstall removes the product's values; what they replaced stays gone.
  if (step.uninstall) return step.Progress(place);
  RegValue value{*type, HexBytes(items[4])};
  Attempt attempt = step.Change([&] { return step.machine.WriteValue(*root, key, name, value, step.run.View()); }, place);
  if (attempt == Attempt::Done) TraceSubItem(place);
  return step.Progress(place);
}

}  // namespace qm::native
