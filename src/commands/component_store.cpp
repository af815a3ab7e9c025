/*
 * Keeps components as parallel vectors of names, states and descriptions, plus separate lists for
 * space pairs and for deleted, hidden, locked and installed names, all searched linearly by
 * case-insensitive comparison. Define and the Set methods apply the command rules (existence
 * checks, no duplicates). The Replace methods take lists from a data file as they come, without
 * those checks. MarkSelectionInstalled records the current selection, which TotalSelectedSize then
 * subtracts and AddSelectedSizes skips. Every sum goes through AddSizes, which holds at the 64-bit
 * limits.
 */
#include "commands/component_store.h"

#include <algorithm>
#include <limits>

#include "script/text.h"
#include "script/variables.h"

namespace qm {

namespace {

// Returns the first case-insensitive match, so when a name is listed twice the earlier entry wins;
// -1 when absent.
long Find(const std::vector<std::string>& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualsNoCase(list[i], name)) return static_cast<long>(i);
  return -1;
}

bool Contains(const std::vector<std::string>& list, std::string_view name) { return Find(list, name) >= 0; }

void EraseAll(std::vector<std::string>& list, std::string_view name) {
  // Removes every match, since a list taken from a data file may hold a name more than once.
  std::erase_if(list, [&](const std::string& entry) { return EqualsNoCase(entry, name); });
}

void EraseFirst(std::vector<std::string>& list, std::string_view name) {
  // Removes only the first match; a later duplicate from a replaced list stays.
  long i = Find(list, name);
  if (i >= 0) list.erase(list.begin() + i);
}

// Whether the name or one of its ancestors ("A" and "A\B" for "A\B\C") is listed.
bool ListedWithAncestors(const std::vector<std::string>& list, std::string_view name) {
  if (list.empty()) return false;
  // Tests each prefix that ends before a backslash: for "A\B\C", cut 1 gives "A", cut 3 gives
  // "A\B", and then the whole name is tested after the loop.
  for (size_t cut = name.find('\\'); cut != std::string_view::npos; cut = name.find('\\', cut + 1))
    if (Contains(list, name.substr(0, cut))) return true;
  return Contains(list, name);
}

}  // namespace

int64_t AddSizes(int64_t a, int64_t b) {
  int64_t sum;
  // On overflow the sign of b gives the direction: max + 1 holds at max, min + (-1) holds at min.
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

TComponentStore& Components() {
  // Created on first use and shared by every caller for the rest of the process.
  static TComponentStore store;
  return store;
}

TComponentStore::TComponentStore() = default;

void TComponentStore::Clear() {
  names_.clear();
  states_.clear();
  descriptions_.clear();
  space_.clear();
  deleted_.clear();
  hidden_.clear();
  locked_.clear();
  installed_.clear();
  installedOffset_ = 0;
  diskSpaceTotal_ = 0;
  sourceFolder_.clear();
}

void TComponentStore::Initialise(const std::vector<std::string>& builtSizes) {
  Clear();
  ReplaceSpaceList(builtSizes);
  // The space list must be in place first, so that Define finds a built size for the predefined
  // component and adds no 0 entry for it.
  Define(std::string(kPredefined), true, "");
}

long TComponentStore::IndexOf(std::string_view name) const { return Find(names_, name); }

long TComponentStore::SpaceIndex(std::string_view name) const {
  // Only name positions: a size that reads like a component's name is not one.
  for (size_t i = 0; i + 1 < space_.size(); i += 2)
    if (EqualsNoCase(space_[i], name)) return static_cast<long>(i);
  return -1;
}

std::string TComponentStore::State(std::string_view name) const {
  long i = IndexOf(name);
  return i < 0 ? std::string() : states_[i];
}

std::string TComponentStore::Description(std::string_view name) const {
  long i = IndexOf(name);
  return i < 0 ? std::string() : descriptions_[i];
}

bool TComponentStore::IsSelected(std::string_view name) const {
  long i = IndexOf(name);
  // A deleted component is never selected, whatever its state text says.
  return i >= 0 && !IsDeleted(name) && IsTrue(states_[i]);
}

bool TComponentStore::IsDeleted(std::string_view name) const { return Contains(deleted_, name); }

bool TComponentStore::IsHidden(std::string_view name) const { return ListedWithAncestors(hidden_, name); }

bool TComponentStore::IsLocked(std::string_view name) const { return ListedWithAncestors(locked_, name); }

bool TComponentStore::IsShownInTree(std::string_view name) const {
  return Exists(name) && !EqualsNoCase(name, kPredefined) && !IsDeleted(name) && !IsHidden(name);
}

int64_t TComponentStore::Size(std::string_view name) const {
  long i = SpaceIndex(name);
  if (i < 0) return 0;
  // A size text that is not a number counts as 0, the same as having no entry.
  return ParseInt64(space_[i + 1]).value_or(0);
}

int64_t TComponentStore::TotalSelectedSize() const {
  int64_t total = 0;
  for (size_t i = 0; i < names_.size(); ++i)
    if (IsTrue(states_[i]) && !IsDeleted(names_[i])) total = AddSizes(total, Size(names_[i]));
  // The offset is at most the largest total, so negating it cannot overflow unless
  // it is the very lowest value; hold that at the limit too.
  int64_t offset = installedOffset_ == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                                          : -installedOffset_;
  // Example: selected sizes 100 and 50 with an installed offset of 120 give 150 + (-120) = 30.
  return AddSizes(total, offset);
}

void TComponentStore::Define(const std::string& name, bool selected, const std::string& description) {
  long i = IndexOf(name);
  if (i >= 0) {
    // Defining a deleted component again brings it back.
    EraseAll(deleted_, name);
    descriptions_[i] = description;
    // An existing size entry, such as a built size, is never reset to 0.
    if (SpaceIndex(name) < 0) space_.insert(space_.end(), {name, "0"});
    // A state already set (by the user, a data file or an earlier definition) stays.
    if (states_[i].empty()) states_[i] = selected ? "TRUE" : "FALSE";
    return;
  }
  // A new component always takes the flag as its state, and gets an empty description only when
  // one is passed.
  names_.push_back(name);
  descriptions_.push_back(description);
  states_.push_back(selected ? "TRUE" : "FALSE");
  if (SpaceIndex(name) < 0) space_.insert(space_.end(), {name, "0"});
}

void TComponentStore::InheritSize(const std::string& from, const std::string& name) {
  int64_t size = Size(from);
  // A zero size inherits nothing, and an existing entry of name is never overwritten.
  if (size != 0 && SpaceIndex(name) < 0) space_.insert(space_.end(), {name, std::to_string(size)});
}

void TComponentStore::Delete(const std::string& name) {
  // Names that do not exist are ignored, and a name already deleted is not listed twice.
  if (Exists(name) && !IsDeleted(name)) deleted_.push_back(name);
}

void TComponentStore::SetState(std::string_view name, bool selected) {
  long i = IndexOf(name);
  // An unknown name is ignored; no component is created.
  if (i >= 0) states_[i] = selected ? "TRUE" : "FALSE";
}

bool TComponentStore::SetSpace(const std::string& name, std::string_view sizeText) {
  std::optional<int64_t> size = ParseInt64(sizeText);
  // Text that is not a number, or a component that does not exist, records nothing and reports
  // false.
  if (!size || !Exists(name)) return false;
  long i = SpaceIndex(name);
  if (i >= 0)
    space_[i + 1] = std::to_string(*size);
  else
    space_.insert(space_.end(), {name, std::to_string(*size)});
  return true;
}

void TComponentStore::SetChoice(const std::string& name, bool mayChoose) {
  if (mayChoose)
    EraseFirst(locked_, name);
  else if (Exists(name) && !Contains(locked_, name))
    locked_.push_back(name);
}

void TComponentStore::SetVisibility(const std::string& name, bool visible) {
  if (visible)
    EraseFirst(hidden_, name);
  else if (Exists(name) && !Contains(hidden_, name))
    hidden_.push_back(name);
}

void TComponentStore::ReplaceComponents(std::vector<std::string> names, std::vector<std::string> states) {
  names_ = std::move(names);
  states_ = std::move(states);
  // Keeps states_ parallel to names_: extra states are dropped, and missing ones are padded with
  // empty (unset) text.
  states_.resize(names_.size());
  descriptions_.assign(names_.size(), std::string());
}

void TComponentStore::SetStateAt(size_t index, std::string state) {
  // An index past the component list is ignored.
  if (index < states_.size()) states_[index] = std::move(state);
}

void TComponentStore::ReplaceSpaceList(std::vector<std::string> space) {
  space_ = std::move(space);
  // A dangling name without its size would pair every later name with a size.
  if (space_.size() % 2 != 0) space_.pop_back();
}

void TComponentStore::MarkSelectionInstalled() {
  installed_.clear();
  installedOffset_ = 0;
  for (size_t i = 0; i < names_.size(); ++i) {
    // Uses the same test as TotalSelectedSize, so at marking time the offset cancels the total
    // exactly.
    if (!IsTrue(states_[i]) || IsDeleted(names_[i])) continue;
    installed_.push_back(names_[i]);
    installedOffset_ = AddSizes(installedOffset_, Size(names_[i]));
  }
}

void TComponentStore::ForgetInstalled() {
  installed_.clear();
  installedOffset_ = 0;
}

bool TComponentStore::IsInstalled(std::string_view name) const { return Contains(installed_, name); }

void TComponentStore::AddSelectedSizes(const std::function<int64_t(std::string_view)>& builtSize) {
  // The built size comes from the caller. The total keeps growing across calls until
  // ResetDiskSpace is called.
  for (size_t i = 0; i < names_.size(); ++i)
    if (IsTrue(states_[i]) && !IsDeleted(names_[i]) && !IsInstalled(names_[i]))
      diskSpaceTotal_ = AddSizes(diskSpaceTotal_, builtSize(names_[i]));
}

}  // namespace qm
