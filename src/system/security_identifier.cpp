/*
 * Converts security identifiers between text and bytes. ParseSid builds the byte form from text.
 * SidText turns bytes back into text, but only after SidLength confirms they hold exactly one
 * whole identifier.
 */
#include "system/security_identifier.h"

#include <charconv>

namespace qm {

namespace {

constexpr size_t kMaxSubAuthorities = 8;
constexpr uint8_t kRevision = 1;

// Accepts only a part made wholly of decimal digits and not above limit; an empty part, a sign,
// trailing text or a value too large for uint64_t gives nullopt.
std::optional<uint64_t> Number(std::string_view part, uint64_t limit) {
  if (part.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size() || value > limit) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SidBytes> ParseSid(std::string_view text) {
  constexpr std::string_view prefix = "S-1-";
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  text.remove_prefix(prefix.size());
  std::vector<uint64_t> numbers;
  for (;;) {
    size_t dash = text.find('-');
    // The first number is the authority, capped at 255; each later one is a sub-authority capped
    // at 32 bits. Because empty parts fail, "S-1-" alone or a trailing dash is rejected.
    std::optional<uint64_t> n = Number(text.substr(0, dash), numbers.empty() ? 255 : UINT32_MAX);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
    if (dash == std::string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  // numbers always holds at least the authority here, so the subtraction cannot wrap.
  if (numbers.size() - 1 > kMaxSubAuthorities) return std::nullopt;
  // The authority fills the last of the six big-endian authority bytes, and the other five stay
  // zero; "S-1-5-32-544" gives 01 02 00 00 00 00 00 05, then 20 00 00 00 and 20 02 00 00.
  SidBytes sid{kRevision, static_cast<uint8_t>(numbers.size() - 1), 0, 0, 0, 0, 0, static_cast<uint8_t>(numbers[0])};
  for (size_t i = 1; i < numbers.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8) sid.push_back(static_cast<uint8_t>(numbers[i] >> shift));
  return sid;
}

size_t SidLength(const uint8_t* data, size_t size) {
  // The count byte is capped at 15, and the length follows from it: a count of 2 needs 8 + 4·2 =
  // 16 bytes, and fewer available bytes give 0.
  if (size < 8 || data[0] != kRevision || data[1] > 15) return 0;
  size_t length = 8 + 4 * size_t{data[1]};
  return length <= size ? length : 0;
}

std::string SidText(const SidBytes& sid) {
  // The length must match exactly, so trailing bytes after an identifier also yield empty text.
  if (SidLength(sid.data(), sid.size()) != sid.size()) return {};
  uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = authority << 8 | sid[i];
  std::string text = "S-1-" + std::to_string(authority);
  for (size_t i = 8; i < sid.size(); i += 4) {
    uint32_t sub = uint32_t{sid[i]} | uint32_t{sid[i + 1]} << 8 | uint32_t{sid[i + 2]} << 16 | uint32_t{sid[i + 3]} << 24;
    text += "-" + std::to_string(sub);
  }
  return text;
}

}  // namespace qm
