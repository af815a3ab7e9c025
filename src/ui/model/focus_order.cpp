#include "ui/model/focus_order.h"

#include "script/text.h"

namespace qm::ui {

namespace {

// The member of a radio group that Tab stops at.
bool IsGroupEntry(std::span<const FocusItem> items, std::size_t index) {
  const FocusItem& item = items[index];
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FocusItem& other = items[i];
    if (!other.radio || other.group != item.group || !other.focusable) continue;
    if (other.checked) return i == index;
    if (!first) first = i;
  }
  return first == index;
}

// Where a walk over count items starts: at `from`, or, from none (or an index
// outside the list), just outside the list, so that its first step lands on
// the first item (or, going back, the last).
std::size_t Origin(std::size_t count, const std::optional<std::size_t>& from, bool backward) {
  if (from.has_value() && from.value() < count) return from.value();
  return backward ? 0 : count - 1;
}

// The index `steps` places from origin in the direction, wrapping around.
std::size_t Step(std::size_t count, std::size_t origin, std::size_t steps, bool backward) {
  return backward ? (origin + count - steps % count) % count : (origin + steps) % count;
}

}  // namespace

bool IsTabStop(std::span<const FocusItem> items, std::size_t index) {
  if (index >= items.size()) return false;
  const FocusItem& item = items[index];
  if (!item.focusable) return false;
  return item.radio ? IsGroupEntry(items, index) : item.tabStop;
}

std::optional<std::size_t> NextTabStop(std::span<const FocusItem> items,
                                       const std::optional<std::size_t>& from, bool backward) {
  std::size_t origin = Origin(items.size(), from, backward);
  for (std::size_t steps = 1; steps <= items.size(); ++steps) {
    std::size_t at = Step(items.size(), origin, steps, backward);
    if (IsTabStop(items, at)) return at;
  }
  return std::nullopt;
}

std::optional<std::size_t> NextRadio(std::span<const FocusItem> items, std::size_t from, bool backward) {
  if (from >= items.size() || !items[from].radio) return std::nullopt;
  for (std::size_t steps = 1; steps < items.size(); ++steps) {
    std::size_t at = Step(items.size(), from, steps, backward);
    const FocusItem& item = items[at];
    if (item.radio && item.group == items[from].group && item.focusable) return at;
  }
  return std::nullopt;
}

std::optional<char> MnemonicOf(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1];
    ++i;  // "&&": a literal ampersand
  }
  return std::nullopt;
}

std::optional<std::size_t> NextWithMnemonic(std::span<const std::optional<char>> mnemonics,
                                            const std::optional<std::size_t>& from, char key) {
  std::size_t origin = Origin(mnemonics.size(), from, false);
  for (std::size_t steps = 1; steps <= mnemonics.size(); ++steps) {
    std::size_t at = Step(mnemonics.size(), origin, steps, false);
    if (mnemonics[at] && FoldAscii(*mnemonics[at]) == FoldAscii(key)) return at;
  }
  return std::nullopt;
}

}  // namespace qm::ui
