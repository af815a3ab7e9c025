// "Write Registry": one value, in the registry view of the bitness mode, after
// its undo record (which lists the keys the write will create).
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "native/registry_roots.h"
#include "script/comma_text.h"
#include "script/text.h"

namespace qm::native {

namespace {

constexpr int64_t kWeight = 512;
// Windows' invalid-parameter error, returned when item 1 names no known root.
constexpr uint32_t kInvalidParameter = 87;

// Adds one backslash unless the text ends in one: "Run" gives "Run\" and "" gives "\".
std::string WithSlash(const std::string& text) {
  return !text.empty() && text.back() == '\\' ? text : text + "\\";
}

}  // namespace

bool WriteRegistry(NativeRun& run, const Items& items) {
  bool permanent = items.Flag(0);
  std::optional<RegRoot> root = RootFromIndex(items[1]);
  const std::string& key = items[2];
  const std::string& name = items[3];
  const std::string& data = items[4];
  const std::string& type = items[5];
  // An unknown root is shown by its item text.
  std::string rootName = root ? RootName(*root) : items[1];
  std::string place = WithSlash(rootName) + WithSlash(key) + WithSlash(name);
  if (!run.Step(place + data, kWeight)) return false;

  RecordId kept = 0, record = 0;
  NativeMachine& machine = run.Machine();
  // A permanent write, or one with an unknown root, makes no records.
  if (!permanent && root) {
    // The value a write replaces comes back in a rollback.
    if (std::optional<RegValue> old = machine.ReadValue(*root, key, name, run.View()))
      kept = run.Record("Keep Registry Value", ToCommaText({RootNumberText(*root), key, name,
                                                            std::to_string(old->type), HexText(old->data)}));
    record = run.Record("Write Registry", ToCommaText({RootNumberText(*root), key, name}));
  }
  Attempt attempt = run.Change(
      [&]() -> uint32_t {
        // An unknown root fails inside Change, so it is reported like the write's own failure.
        if (!root) return kInvalidParameter;
        std::optional<RegValue> current;
        std::string t = ToUpper(type);
        // Only APPEND and PREPEND read the current value, for EncodeForWrite to join the data to
        // it; data it cannot encode gives invalid-data.
        if (t == "APPEND" || t == "PREPEND") current = machine.ReadValue(*root, key, name, run.View());
        std::optional<RegValue> value = EncodeForWrite(type, data, current);
        if (!value) return error_code::kInvalidData;
        return machine.WriteValue(*root, key, name, *value, run.View());
      },
      place + data);
  // Both records are settled with the same attempt; only an abort answers false, so an ignored
  // write is still traced.
  run.Settle(attempt, record);
  if (run.Settle(attempt, kept) == Attempt::Aborted) return false;
  TraceItem(rootName + "\\" + key + "\\" + WithoutTrailingBackslash(name) + data);
  return true;
}

}  // namespace qm::native
