#include "script/string_list.h"

#include "script/script_error.h"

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

void ThrowListIndexError(long index) {
  throw ScriptError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace qm
