// The component store as the wizard pages see it.
#pragma once

#include "commands/component_store.h"
#include "ui/components/component_source.h"

namespace qm::ui {

// Adapts a TComponentStore to ComponentSource by forwarding each call to the store.
class StoreComponents : public ComponentSource {
 public:
  explicit StoreComponents(TComponentStore& store) : store_(store) {}

  std::vector<ComponentEntry> List() override;
  std::string Description(const std::string& name) override { return store_.Description(name); }
  std::int64_t Size(const std::string& name) override { return store_.Size(name); }
  std::int64_t TotalSelected() override { return store_.TotalSelectedSize(); }
  void SetSelected(const std::string& name, bool selected) override { store_.SetState(name, selected); }

 private:
  // A reference the adapter does not own, so the store must outlive this adapter.
  TComponentStore& store_;
};

}  // namespace qm::ui
