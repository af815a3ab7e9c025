// A list of lines with a hashed, case-insensitive IndexOf: parameter look-ups search
// the parameter section by content for every read, so the cost must not grow with
// the script's size. The lines are views into the script's text (see LineList); the
// index holds one 32-bit slot per line and a half.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/line_list.h"
#include "script/text.h"

namespace qm {

class HashedStringList {
 public:
  HashedStringList() = default;
  explicit HashedStringList(std::vector<std::string> lines);
  explicit HashedStringList(LineList lines);

  void Assign(std::vector<std::string> lines);
  // With dollarEscapes, a line that is "$DOLLAR$" or "$WILD_DOLLAR$" (ignoring case)
  // reads as "$" (the parameter section's escape of a lone dollar sign).
  void Assign(LineList lines, bool dollarEscapes);
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  std::string_view operator[](size_t i) const;
  // Bounds-checked access; fails with the list-index text the run-time error shows.
  std::string_view At(size_t i) const;
  const LineList& lines() const { return lines_; }

  // First index whose line equals text ignoring ASCII case, or -1.
  long IndexOf(std::string_view text) const;
  // Every index whose line equals text ignoring ASCII case, in ascending order (the
  // first through the index, the others by reading on: use it on small lists).
  std::vector<size_t> IndicesOf(std::string_view text) const;

  // Blocks: a list whose lines form blocks (the parameter section: a command's GUID
  // line, then its parameters) records where each block starts; BlockEnd gives the
  // first line after the block that contains at (the list's size for the last one).
  void SetBlockStarts(std::vector<uint32_t> starts);
  size_t BlockEnd(size_t at) const;

 private:
  void Rehash();

  LineList lines_;
  bool dollarEscapes_ = false;
  std::vector<uint32_t> blockStarts_;  // ascending
  // Open addressing: each slot holds the index + 1 of the first line of its text
  // (0 = empty).
  std::vector<uint32_t> slots_;
};

// "List index out of bounds (N)": the failure text of an access past the end of a list.
[[noreturn]] void ThrowListIndexError(long index);

}  // namespace qm
