#include "native/file_catalog.h"

namespace qm::native {

FileCatalog::FileCatalog(const std::vector<std::string>& lines) {
  std::vector<CatalogFile>* group = nullptr;
  // An odd last line has no partner and names nothing.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i + 1] == "NEWHEADER") {
      group = &groups_[lines[i]];
      continue;
    }
    // Files before the first header belong to no command.
    if (group) group->push_back({lines[i], lines[i + 1]});
  }
}

const std::vector<CatalogFile>* FileCatalog::Group(std::string_view header) const {
  auto it = groups_.find(header);
  return it == groups_.end() ? nullptr : &it->second;
}

}  // namespace qm::native
