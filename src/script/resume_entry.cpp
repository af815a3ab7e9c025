/*
 * Derives the resume entry's value name from the product code's braced start.
 */
#include "script/resume_entry.h"

namespace qm {

namespace {
constexpr size_t kValueNameLength = 8;
}

std::string ResumeValueName(std::string_view productCode) {
  // At least nine characters are needed, the brace plus eight.
  if (productCode.size() <= kValueNameLength || productCode.front() != '{') return {};
  return std::string(productCode.substr(1, kValueNameLength));
}

}  // namespace qm
