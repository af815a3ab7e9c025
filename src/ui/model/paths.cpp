#include "ui/model/paths.h"

#include <vector>

#include "script/text.h"

namespace qm::ui {

std::optional<std::string> ResolveInside(std::string_view base, std::string_view relative) {
  if (relative.empty()) return std::string(base);
  if (relative[0] == '\\' || relative[0] == '/' || relative.find(':') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&]() -> bool {
    // Windows drops trailing dots and blanks from a name, so "..." or ".. "
    // could climb like "..": names of nothing but dots and blanks are refused.
    bool onlyDots = !part.empty() && part.find_first_not_of(". ") == std::string::npos;
    if (onlyDots && part != "." && part != "..") return false;
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
    return true;
  };
  for (char c : relative) {
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!flush()) return std::nullopt;
  std::string out(base);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

}  // namespace qm::ui
