// The design texts of the wizard's controls: the caption, text or item list a
// control had when its page was bound for the first time (or its translation,
// when a language was loaded then), keyed by dialog identifier + "." + control
// Name. Later bindings start again from the stored text, so variable references
// in it are expanded afresh each time. Entries are never replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/text.h"

namespace qm::ui {

class DesignTextStore {
 public:
  static std::string Key(std::string_view dialog, std::string_view control);

  // Stores the text unless the key has one already; returns the stored text.
  const std::string& Remember(const std::string& key, std::string_view text);
  std::optional<std::string> Find(const std::string& key) const;
  bool Contains(const std::string& key) const { return texts_.count(key) != 0; }
  void Clear() { texts_.clear(); }
  size_t Size() const { return texts_.size(); }

 private:
  std::unordered_map<std::string, std::string, NoCaseHash, NoCaseEqual> texts_;
};

}  // namespace qm::ui
