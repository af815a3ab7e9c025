// The web media file map of a compiled script: triples of an archive's base
// name, a file's path inside that archive's top folder, and the sub-folder of
// the data folder the file belongs in. The names come from the script, so they
// are held to the same rule as the names inside an archive: nothing may lead
// out of the folder it is placed below.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::media {

struct MapEntry {
  std::string base;
  std::string path;
  std::string subFolder;
};

// A relative path that stays below the folder it is joined to: no drive, no
// leading separator, no "." or ".." part, no empty part between separators.
// The empty text (the folder itself) passes when allowEmpty.
bool StaysBelow(std::string_view path, bool allowEmpty);

// The entries of the map for the archive with this base name (ignoring case),
// in map order. Nothing when one of them names a place outside the extraction
// or data folder.
std::optional<std::vector<MapEntry>> MapEntriesFor(const std::vector<std::string>& map, std::string_view base);

}  // namespace qm::media
