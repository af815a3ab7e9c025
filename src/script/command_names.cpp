/*
 * Interns command names. push_back numbers a name the first time it appears, stores its text once
 * in distinct_, and appends that number to ids_ for every command.
 */
#include "script/command_names.h"

namespace qm {

CommandNameList::CommandNameList(const std::vector<std::string>& names) {
  reserve(names.size());
  for (const std::string& name : names) push_back(name);
}

CommandNameList::CommandNameList(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) push_back(name);
}

void CommandNameList::push_back(std::string_view name) {
  auto [it, added] = numbers_.try_emplace(std::string(name), static_cast<uint32_t>(distinct_.size()));
  if (added) distinct_.emplace_back(name);
  ids_.push_back(it->second);
}

}  // namespace qm
