#include "script/string_list.h"

#include "script/script_error.h"

#include <algorithm>

namespace qm {

HashedStringList::HashedStringList(std::vector<std::string> lines) { Assign(std::move(lines)); }

void HashedStringList::Assign(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Rehash();
}

void HashedStringList::Rehash() {
  index_.clear();
  index_.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) index_[ToLower(lines_[i])].push_back(i);
}

const std::string& HashedStringList::At(size_t i) const {
  if (i >= lines_.size()) ThrowListIndexError(static_cast<long>(i));
  return lines_[i];
}

long HashedStringList::IndexOf(std::string_view text) const {
  auto it = index_.find(ToLower(text));
  return it == index_.end() ? -1 : static_cast<long>(it->second.front());
}

std::vector<size_t> HashedStringList::IndicesOf(std::string_view text) const {
  auto it = index_.find(ToLower(text));
  return it == index_.end() ? std::vector<size_t>{} : it->second;
}

void HashedStringList::SetBlockStarts(std::vector<size_t> starts) {
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  blockStarts_ = std::move(starts);
}

size_t HashedStringList::BlockEnd(size_t at) const {
  auto next = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), at);
  return next == blockStarts_.end() ? lines_.size() : *next;
}

void ThrowListIndexError(long index) {
  throw ScriptError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace qm
