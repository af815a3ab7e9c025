// A list of lines with a hashed, case-insensitive IndexOf: parameter look-ups search
// the parameter section by content for every read, so the cost must not grow with
// the script's size.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/text.h"

namespace qm {

class HashedStringList {
 public:
  HashedStringList() = default;
  explicit HashedStringList(std::vector<std::string> lines);

  void Assign(std::vector<std::string> lines);
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  // Bounds-checked access; fails with the list-index text the run-time error shows.
  const std::string& At(size_t i) const;
  const std::vector<std::string>& lines() const { return lines_; }

  // First index whose line equals text ignoring ASCII case, or -1.
  long IndexOf(std::string_view text) const;
  // Every index whose line equals text ignoring ASCII case, in ascending order.
  std::vector<size_t> IndicesOf(std::string_view text) const;

  // Blocks: a list whose lines form blocks (the parameter section: a command's GUID
  // line, then its parameters) records where each block starts; BlockEnd gives the
  // first line after the block that contains at (the list's size for the last one).
  void SetBlockStarts(std::vector<size_t> starts);
  size_t BlockEnd(size_t at) const;

 private:
  void Rehash();
  std::vector<std::string> lines_;
  std::vector<size_t> blockStarts_;  // ascending
  // Folded line -> indices in ascending order.
  std::unordered_map<std::string, std::vector<size_t>> index_;
};

// "List index out of bounds (N)": the failure text of an access past the end of a list.
[[noreturn]] void ThrowListIndexError(long index);

}  // namespace qm
