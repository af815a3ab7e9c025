/*
 * Turns a braced GUID into Windows Installer's packed form, checking length, braces, hexadecimal
 * digits and dashes as it goes.
 */
#include "system/packed_code.h"

#include <algorithm>
#include <cctype>

namespace qm {

std::string PackedProductCode(std::string_view guid) {
  // {12345678-9ABC-DEF0-1234-56789ABCDEF0}: the groups' lengths and where they start.
  constexpr size_t kLengths[] = {8, 4, 4, 4, 12};
  if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') return {};
  std::string packed;
  size_t at = 1;
  // Example: {12345678-9ABC-DEF0-1234-56789ABCDEF0} packs to 87654321CBA90FED21436587A9CBED0F.
  for (size_t group = 0; group < 5; ++group) {
    std::string_view part = guid.substr(at, kLengths[group]);
    if (!std::all_of(part.begin(), part.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return {};
    at += part.size();
    // The last group ends at the already checked closing brace, so only four dashes are tested.
    if (group < 4 && guid[at++] != '-') return {};
    if (group < 3) {
      packed.append(part.rbegin(), part.rend());
    } else {
      for (size_t i = 0; i < part.size(); i += 2) packed += {part[i + 1], part[i]};
    }
  }
  return packed;
}

}  // namespace qm
