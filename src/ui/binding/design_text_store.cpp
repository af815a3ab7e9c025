/*
 * Builds dialog.control keys and keeps the first text stored under each key.
 */
#include "ui/binding/design_text_store.h"

namespace qm::ui {

std::string DesignTextStore::Key(std::string_view dialog, std::string_view control) {
  std::string key(dialog);
  key += '.';
  key += control;
  return key;
}

const std::string& DesignTextStore::Remember(const std::string& key, std::string_view text) {
  // try_emplace leaves an existing entry alone, so later calls return the first text.
  return texts_.try_emplace(key, text).first->second;
}

std::optional<std::string> DesignTextStore::Find(const std::string& key) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

}  // namespace qm::ui
