// Expansion of arbitrary text against arbitrary values ends, stays within its
// bounds and never reads outside the text. The input is split at the first NUL
// bytes into variable definitions NAME=VALUE and the text to expand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  qm::TVariableManager store;
  size_t start = 0;
  for (int definitions = 0; definitions < 8; ++definitions) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) break;
    std::string_view definition = input.substr(start, end - start);
    size_t eq = definition.find('=');
    if (eq != std::string_view::npos) store.Put(definition.substr(0, eq), definition.substr(eq + 1));
    start = end + 1;
  }
  std::string_view text = input.substr(start);
  std::string result;
  switch (size % 3) {  // one kind of expansion per input keeps each run short
    case 0: result = store.Expand(text); break;
    case 1: result = store.ExpandQuoted(text); break;
    default: result = store.ExpandPath(text); break;
  }
  if (result.size() > qm::TVariableManager::kMaxExpandedLength + text.size() * 4 + 64) abort();
  return 0;
}
