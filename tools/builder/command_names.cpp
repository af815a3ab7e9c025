#include "builder/command_names.h"

#include "script/command_table.h"
#include "script/text.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace qm::builder {

namespace {

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// The engine's own dispatch table is the one list of names.
std::span<const std::string_view> BuiltInCommandNames() { return qm::BuiltinCommandNames(); }

bool IsBuiltInCommand(std::string_view name) {
  auto names = BuiltInCommandNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> SuggestName(std::string_view name, std::span<const std::string> candidates) {
  const std::string folded = ToLower(name);
  // A third of the name may be wrong, at least one character, at most three: enough
  // for typos and missing blanks without suggesting unrelated short names.
  const size_t limit = std::clamp<size_t>(folded.size() / 3, 1, 3);
  std::optional<std::string> best;
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    size_t distance = EditDistance(folded, ToLower(candidate));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

}  // namespace qm::builder
