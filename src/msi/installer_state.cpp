/*
 * Keeps the process-wide InstallerState as a function-local static built on first use. Each
 * assignment is copied into both the pending list and the run list, feature headers are kept in a
 * map by command index, and Reset replaces the whole object.
 */
#include "msi/installer_state.h"

#include "script/text.h"

namespace qm::msi {

InstallerState& Installer() {
  static InstallerState state;
  return state;
}

void InstallerState::AddProperty(std::string_view name, std::string_view value, bool secret) {
  PropertyAssignment assignment{std::string(name), ReplaceAll(value, "\r\n", "$NEWLINE$"), secret};
  runList_.push_back(assignment);
  pending_.push_back(std::move(assignment));
}

std::vector<PropertyAssignment> InstallerState::TakePending() {
  std::vector<PropertyAssignment> taken;
  taken.swap(pending_);
  return taken;
}

void InstallerState::PrepareFeature(size_t index, const std::string& header) {
  // Erasing an empty header makes FeatureHeader answer it like an index never prepared.
  if (header.empty())
    features_.erase(index);
  else
    features_[index] = header;
}

std::string InstallerState::FeatureHeader(size_t index) const {
  auto it = features_.find(index);
  return it == features_.end() ? std::string() : it->second;
}

void InstallerState::Reset() { *this = InstallerState(); }

}  // namespace qm::msi
