/*
 * Turns byte counts into grouped, unit-suffixed text: FormatSize picks the unit and divides, then
 * GroupDigits adds the separators.
 */
#include "ui/handlers/size_format.h"

namespace qm::ui {

std::string GroupDigits(std::int64_t count) {
  // The magnitude as unsigned, so that the most negative count has one too.
  std::uint64_t magnitude = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that starts a group of three counted from the right: the 7
    // digits of 1234567 get one before index 1 and index 4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return count < 0 ? "-" + out : out;
}

std::string FormatSize(std::int64_t count, const SizeUnits& units) {
  constexpr std::int64_t kMegabyte = 1048576;
  constexpr std::int64_t kGigabyte = 1073741824;
  if (count < kMegabyte) return GroupDigits(count) + " " + units.bytes;
  // Example: 5,000,000 bytes gives 5,000,000 / 1024 = 4882, shown as 4,882 KB.
  if (count < kGigabyte) return GroupDigits(count / 1024) + " " + units.kilobytes;
  return GroupDigits(count / kMegabyte) + " " + units.megabytes;
}

}  // namespace qm::ui
