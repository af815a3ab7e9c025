#include "script/comma_text.h"

namespace qm {

static bool NeedsQuotes(std::string_view item, char delimiter) {
  if (item.empty()) return true;
  for (char c : item)
    if (static_cast<unsigned char>(c) <= ' ' || c == delimiter || c == '"') return true;
  return false;
}

std::string ToCommaText(const std::vector<std::string>& items) { return ToDelimitedText(items, ','); }

std::vector<std::string> FromCommaText(std::string_view text) { return FromDelimitedText(text, ','); }

std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(delimiter);
    const std::string& item = items[i];
    if (!NeedsQuotes(item, delimiter)) {
      out += item;
      continue;
    }
    out.push_back('"');
    for (char c : item) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

static bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::vector<std::string> FromDelimitedText(std::string_view text, char delimiter) {
  std::vector<std::string> items;
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && IsSpace(text[i])) ++i;
  };
  skipSpace();
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item.push_back(text[i++]);
      }
    } else {
      while (i < text.size() && text[i] != delimiter && !IsSpace(text[i])) item.push_back(text[i++]);
    }
    items.push_back(std::move(item));
    skipSpace();
    if (i < text.size() && text[i] == delimiter) {
      ++i;
      skipSpace();
      // A trailing comma still separates an (empty) last item.
      if (i >= text.size()) items.emplace_back();
    }
  }
  return items;
}

}  // namespace qm
