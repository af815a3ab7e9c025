/*
 * Builds the component list by querying the store name by name, in Names() order; tree node
 * indexes depend on that order.
 */
#include "ui/components/store_components.h"

namespace qm::ui {

std::vector<ComponentEntry> StoreComponents::List() {
  std::vector<ComponentEntry> entries;
  for (const std::string& name : store_.Names())
    entries.push_back(
        {name, store_.IsSelected(name), store_.IsHidden(name), store_.IsLocked(name), store_.IsDeleted(name)});
  return entries;
}

}  // namespace qm::ui
