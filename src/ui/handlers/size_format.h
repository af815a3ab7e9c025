// Byte counts as the information labels show them: below 1,048,576 bytes (and
// every negative count) in bytes, below 1,073,741,824 in KB, above in MB
// (integer division), digits grouped in threes with ",", then a blank and the
// unit word.
#pragma once

#include <cstdint>
#include <string>

namespace qm::ui {

struct SizeUnits {
  std::string bytes = "bytes";
  std::string kilobytes = "KB";
  std::string megabytes = "MB";
};

std::string FormatSize(std::int64_t count, const SizeUnits& units);

// Decimal digits grouped in threes from the right with ","; a negative count
// gets "-" in front.
std::string GroupDigits(std::int64_t count);

}  // namespace qm::ui
