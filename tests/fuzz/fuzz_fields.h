// Splits a fuzz input into fields separated by NUL bytes; missing fields are empty.
#pragma once

#include <string_view>
#include <vector>

namespace qm::fuzzing {

inline std::vector<std::string_view> Fields(std::string_view data, size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    size_t nul = data.find('\0');
    if (nul == std::string_view::npos) break;
    fields.push_back(data.substr(0, nul));
    data.remove_prefix(nul + 1);
  }
  fields.push_back(data);
  fields.resize(count);
  return fields;
}

}  // namespace qm::fuzzing
