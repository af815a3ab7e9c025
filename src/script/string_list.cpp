/*
 * Assign stores the lines and rebuilds an open-addressing table with one slot per distinct line
 * (ignoring ASCII case), holding its first index plus one. IndexOf probes that table, and
 * IndicesOf finds the first match through it and then scans on. Hashing and look-ups read through
 * operator[], so escaped lines count as "$". Block starts are kept sorted and distinct for
 * BlockEnd's binary search.
 */
#include "script/string_list.h"

#include "script/script_error.h"

#include <algorithm>

namespace qm {

HashedStringList::HashedStringList(std::vector<std::string> lines) { Assign(std::move(lines)); }
HashedStringList::HashedStringList(LineList lines) { Assign(std::move(lines), false); }

// The vector is copied into a list that owns its text, without dollar escapes.
void HashedStringList::Assign(std::vector<std::string> lines) { Assign(LineList(lines), false); }

void HashedStringList::Assign(LineList lines, bool dollarEscapes) {
  lines_ = std::move(lines);
  dollarEscapes_ = dollarEscapes;
  // Old block starts refer to the previous lines, so they are dropped. The caller sets them again
  // after Assign.
  blockStarts_.clear();
  Rehash();
}

std::string_view HashedStringList::operator[](size_t i) const {
  std::string_view line = lines_[i];
  // The length test of 8 or 13 spares most lines the case-insensitive compares.
  if (dollarEscapes_ && (line.size() == 8 || line.size() == 13) &&
      (EqualsNoCase(line, "$DOLLAR$") || EqualsNoCase(line, "$WILD_DOLLAR$")))
    return "$";
  return line;
}

std::string_view HashedStringList::At(size_t i) const {
  if (i >= size()) ThrowListIndexError(static_cast<long>(i));
  return (*this)[i];
}

void HashedStringList::Rehash() {
  slots_.clear();
  if (lines_.empty()) return;
  size_t capacity = 4;
  while (capacity < lines_.size() + lines_.size() / 2) capacity *= 2;
  slots_.assign(capacity, 0);
  const size_t mask = capacity - 1;
  NoCaseHash hash;
  // Only the first of equal lines goes into the table: a section that repeats a
  // line many times (every "FALSE" flag) would otherwise pile them all up in one
  // run of slots that every look-up passing there has to walk.
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = (*this)[i];
    size_t slot = hash(line) & mask;
    while (slots_[slot] != 0 && !EqualsNoCase((*this)[slots_[slot] - 1], line)) slot = (slot + 1) & mask;
    if (slots_[slot] == 0) slots_[slot] = static_cast<uint32_t>(i + 1);
  }
}

long HashedStringList::IndexOf(std::string_view text) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  // The table always has an empty slot, so the probe ends. A text absent from the table stops at
  // the first empty slot.
  for (size_t slot = NoCaseHash{}(text) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    size_t index = slots_[slot] - 1;
    if (EqualsNoCase((*this)[index], text)) return static_cast<long>(index);
  }
  return -1;
}

std::vector<size_t> HashedStringList::IndicesOf(std::string_view text) const {
  std::vector<size_t> indices;
  long first = IndexOf(text);
  if (first < 0) return indices;
  // Equal lines after the first are not in the table, so the scan reads on to the end. Its cost
  // grows with the list's size.
  for (size_t i = static_cast<size_t>(first); i < size(); ++i)
    if (EqualsNoCase((*this)[i], text)) indices.push_back(i);
  return indices;
}

void HashedStringList::SetBlockStarts(std::vector<uint32_t> starts) {
  // upper_bound in BlockEnd needs ascending starts without duplicates.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  blockStarts_ = std::move(starts);
}

size_t HashedStringList::BlockEnd(size_t at) const {
  // This finds the first start strictly above at. With starts {0,5,9}, at=5 gives 9, and at=9
  // gives the list's size.
  auto next = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), at);
  return next == blockStarts_.end() ? lines_.size() : *next;
}

void ThrowListIndexError(long index) {
  throw ScriptError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace qm
