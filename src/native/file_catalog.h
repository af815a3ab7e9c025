// The file catalog: the files each install command copies, as the compiled
// script lists them in its last section. The list is read in pairs of lines; a
// pair whose second line is "NEWHEADER" starts a group named by its first line
// (a command header), the pairs after it are the group's files: the file's path
// below the data folder and a companion value whose meaning depends on the
// command (a subfolder below the target folder, an assembly name, a setup file).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/text.h"

namespace qm::native {

struct CatalogFile {
  std::string path;       // relative to the data folder
  std::string companion;
};

class FileCatalog {
 public:
  FileCatalog() = default;
  explicit FileCatalog(const std::vector<std::string>& lines);

  // The files of the group whose header is header (ignoring letter case); null
  // when there is no such group. A group listed twice is one group.
  const std::vector<CatalogFile>* Group(std::string_view header) const;
  size_t GroupCount() const { return groups_.size(); }

 private:
  std::unordered_map<std::string, std::vector<CatalogFile>, NoCaseHash, NoCaseEqual> groups_;
};

}  // namespace qm::native
