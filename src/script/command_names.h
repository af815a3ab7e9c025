// The command name list of a loaded script. Scripts use a few dozen distinct names
// over many thousands of commands, so each name is kept once and every command
// holds the number of its name: the loop compares numbers, and a script of a
// hundred thousand commands keeps two bytes per command for its names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

class CommandNameList {
 public:
  CommandNameList() = default;
  CommandNameList(const std::vector<std::string>& names);  // NOLINT: lists are built from vectors
  CommandNameList(std::initializer_list<std::string_view> names);
  CommandNameList& operator=(const std::vector<std::string>& names) { return *this = CommandNameList(names); }
  CommandNameList& operator=(std::initializer_list<std::string_view> names) {
    return *this = CommandNameList(names);
  }

  size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  const std::string& operator[](size_t i) const { return distinct_[ids_[i]]; }
  void push_back(std::string_view name);
  void reserve(size_t count) { ids_.reserve(count); }

  // The number of command i's name: equal names (compared exactly) have equal numbers,
  // numbered 0, 1, ... in order of first use.
  uint32_t Id(size_t i) const { return ids_[i]; }
  size_t DistinctCount() const { return distinct_.size(); }
  const std::string& Distinct(uint32_t id) const { return distinct_[id]; }

 private:
  std::vector<uint32_t> ids_;
  std::vector<std::string> distinct_;
  std::unordered_map<std::string, uint32_t> numbers_;
};

}  // namespace qm
