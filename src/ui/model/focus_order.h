// Where the keyboard moves the focus on a page: Tab and Shift+Tab through the
// tab stops in tab order, the arrow keys within a group of radio buttons, and
// Alt with a letter to the control whose caption marks that letter with "&".
//
// Radio buttons with the same container form one group, which Tab treats as a
// single stop: the checked button, or the first one when none is checked. The
// other members are reached with the arrow keys, which also check them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace qm::ui {

// A control of the page, listed in tab order.
struct FocusItem {
  bool focusable = false;  // shown, enabled, and a control that takes the focus
  bool tabStop = true;     // the design's TabStop (radio buttons follow their group instead)
  bool radio = false;
  bool checked = false;
  const void* group = nullptr;  // a radio button's container
};

// Whether Tab stops at the item: a focusable tab stop, or the entry of a
// radio group.
bool IsTabStop(std::span<const FocusItem> items, std::size_t index);

// The stop Tab (or Shift+Tab, backward) moves to from the item at `from`
// (none: from before the first, or after the last, item), wrapping around;
// none when no item can take the focus.
std::optional<std::size_t> NextTabStop(std::span<const FocusItem> items,
                                       const std::optional<std::size_t>& from, bool backward);

// The radio button an arrow key moves to from the radio button at `from`,
// within its group and wrapping around; none when `from` is no radio button
// or no other member of its group can take the focus.
std::optional<std::size_t> NextRadio(std::span<const FocusItem> items, std::size_t from, bool backward);

// The letter a caption marks with "&" ("&Next >" marks 'N'); "&&" is a
// literal ampersand and marks nothing.
std::optional<char> MnemonicOf(std::string_view caption);

// The first item after `from` (none: from the first), wrapping around, whose
// mnemonic is key, without regard to ASCII case; none when no item has it.
std::optional<std::size_t> NextWithMnemonic(std::span<const std::optional<char>> mnemonics,
                                            const std::optional<std::size_t>& from, char key);

}  // namespace qm::ui
