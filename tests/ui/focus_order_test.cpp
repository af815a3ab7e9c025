#include "ui/model/focus_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::ui {
namespace {

// A page as a line of letters, one per control in tab order:
//   e  a focusable control        x  a control that cannot take the focus
//   n  a focusable control that is no tab stop
//   r  a radio button, R a checked one, d a disabled one; the digit after it
//      names its group (container)
std::vector<FocusItem> PageOf(const std::string& layout) {
  static const char* kGroups = "0123456789";
  std::vector<FocusItem> items;
  for (size_t i = 0; i < layout.size(); ++i) {
    FocusItem item;
    char c = layout[i];
    item.focusable = c != 'x' && c != 'd';
    item.tabStop = c != 'n';
    if (c == 'r' || c == 'R' || c == 'd') {
      item.radio = true;
      item.checked = c == 'R';
      item.group = &kGroups[layout[++i] - '0'];
    }
    items.push_back(item);
  }
  return items;
}

// The indexes Tab visits from the start, until it comes round again.
std::vector<size_t> TabWalk(const std::vector<FocusItem>& items, bool backward) {
  std::vector<size_t> walk;
  std::optional<size_t> at;
  while (walk.size() <= items.size()) {
    at = NextTabStop(items, at, backward);
    if (!at || (!walk.empty() && *at == walk.front())) break;
    walk.push_back(*at);
  }
  return walk;
}

TEST(FocusOrder, TabVisitsTheStopsInOrderAndRadioGroupsOnce) {
  const struct {
    const char* layout;
    std::vector<size_t> forward;
  } cases[] = {
      {"eee", {0, 1, 2}},
      {"exnee", {0, 3, 4}},
      {"er1R1r1e", {0, 2, 4}},    // the checked radio button stands for its group
      {"er1r1r1e", {0, 1, 4}},    // none checked: the first one
      {"ed1r1r1e", {0, 2, 4}},    // the first that can take the focus
      {"r1r2e", {0, 1, 2}},       // two containers, two groups
      {"R1er1", {0, 1}},          // members need not be neighbours
      {"xxx", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto items = PageOf(c.layout);
    EXPECT_EQ(TabWalk(items, false), c.forward) << c.layout;
    std::vector<size_t> backward(c.forward.rbegin(), c.forward.rend());
    EXPECT_EQ(TabWalk(items, true), backward) << c.layout << " backward";
  }
}

TEST(FocusOrder, TabGoesOnFromTheFocusedControlAndWraps) {
  auto items = PageOf("eR1r1ee");
  EXPECT_EQ(NextTabStop(items, 1, false), 3u);
  EXPECT_EQ(NextTabStop(items, 2, false), 3u) << "from a radio button that is not its group's stop";
  EXPECT_EQ(NextTabStop(items, 4, false), 0u);
  EXPECT_EQ(NextTabStop(items, 0, true), 4u);
  EXPECT_EQ(NextTabStop(items, 3, true), 1u);
  EXPECT_EQ(NextTabStop(items, 99, false), 0u) << "an unknown control counts as none";
  EXPECT_EQ(NextTabStop(PageOf("xex"), 1, false), 1u) << "the only stop keeps the focus";
}

TEST(FocusOrder, ArrowsMoveWithinARadioGroupAndWrap) {
  const struct {
    const char* layout;
    size_t from;
    bool backward;
    std::optional<size_t> to;
  } cases[] = {
      {"R1r1r1", 0, false, 1},
      {"R1r1r1", 2, false, 0},
      {"R1r1r1", 0, true, 2},
      {"R1d1r1", 0, false, 2},     // over a disabled member
      {"R1er2r1", 0, false, 3},    // over controls and other groups
      {"R1r2", 0, false, std::nullopt},
      {"e", 0, false, std::nullopt},  // not a radio button
      {"R1", 5, false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NextRadio(PageOf(c.layout), c.from, c.backward), c.to) << c.layout;
}

TEST(FocusOrder, MnemonicsOfCaptions) {
  const struct {
    const char* caption;
    std::optional<char> mnemonic;
  } cases[] = {
      {"&Next >", 'N'},    {"< &Back", 'B'}, {"C&ustom", 'u'}, {"Cancel", std::nullopt},
      {"Save && &Exit", 'E'}, {"A && B", std::nullopt}, {"Trailing &", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MnemonicOf(c.caption), c.mnemonic) << c.caption;
}

TEST(FocusOrder, MnemonicSearchStartsAfterTheFocusAndIgnoresCase) {
  std::vector<std::optional<char>> mnemonics = {'N', std::nullopt, 'b', 'n', 'C'};
  EXPECT_EQ(NextWithMnemonic(mnemonics, std::nullopt, 'n'), 0u);
  EXPECT_EQ(NextWithMnemonic(mnemonics, 0, 'n'), 3u) << "the next one with the same letter";
  EXPECT_EQ(NextWithMnemonic(mnemonics, 3, 'N'), 0u) << "wraps around";
  EXPECT_EQ(NextWithMnemonic(mnemonics, 4, 'B'), 2u);
  EXPECT_EQ(NextWithMnemonic(mnemonics, 0, 'x'), std::nullopt);
}

}  // namespace
}  // namespace qm::ui
