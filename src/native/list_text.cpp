#include "native/list_text.h"

#include <vector>

#include "script/text.h"

namespace qm::native {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

struct Entry {
  size_t begin, end;  // the entry's text without the blanks around it
};

std::vector<Entry> Entries(const std::string& list) {
  std::vector<Entry> entries;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    size_t stop = comma == std::string::npos ? list.size() : comma;
    size_t b = start, e = stop;
    while (b < e && Blank(list[b])) ++b;
    while (e > b && Blank(list[e - 1])) --e;
    entries.push_back({b, e});
    if (comma == std::string::npos) return entries;
    start = comma + 1;
  }
}

}  // namespace

std::optional<std::string> RemoveListEntry(const std::string& list, const std::string& value) {
  std::string wanted(value);
  std::vector<Entry> entries = Entries(list);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    if (!EqualsNoCase(std::string_view(list).substr(entry.begin, entry.end - entry.begin), wanted)) continue;
    if (entries.size() == 1) return std::string();
    // The entry goes with the separator after it, or before it when it is last.
    if (i + 1 < entries.size()) return list.substr(0, entry.begin) + list.substr(entries[i + 1].begin);
    size_t cut = entries[i - 1].end;
    return list.substr(0, cut);
  }
  return std::nullopt;
}

}  // namespace qm::native
