/*
 * Checks a compiled script's file map against paths that leave their folder. MapEntriesFor picks
 * out the triples for one archive and rejects the whole set when any entry fails StaysBelow.
 * StaysBelow splits a path on either separator and refuses drives, empty parts, "." and "..".
 */
#include "media/media_file_map.h"

#include "script/text.h"

namespace qm::media {

bool StaysBelow(std::string_view path, bool allowEmpty) {
  if (path.empty()) return allowEmpty;
  // Any colon is refused, which covers drive prefixes such as "C:x" and names such as "a:b".
  if (path.find(':') != std::string_view::npos) return false;
  // A trailing separator names a folder; every other part must be a name.
  if (path.back() == '\\' || path.back() == '/') path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("\\/", start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::optional<std::vector<MapEntry>> MapEntriesFor(const std::vector<std::string>& map, std::string_view base) {
  std::vector<MapEntry> entries;
  // A trailing incomplete triple is ignored: with 7 items, i takes the values 0 and 3, and the
  // seventh item is never read.
  for (size_t i = 0; i + 2 < map.size(); i += 3) {
    if (!EqualsNoCase(map[i], base)) continue;
    MapEntry entry{map[i], map[i + 1], map[i + 2]};
    // A single bad entry for this archive discards all of its entries, not just that one.
    if (!StaysBelow(entry.path, false) || !StaysBelow(entry.subFolder, true)) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace qm::media
