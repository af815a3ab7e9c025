#include "ui/model/range_percent.h"

#include <algorithm>

namespace qm::ui {

namespace {

// Ten times part, as quotient and remainder by whole (part < whole), by adding
// part ten times modulo whole: no intermediate value exceeds whole.
struct Decimal {
  int digit;
  std::uint64_t remainder;
};

Decimal TimesTen(std::uint64_t part, std::uint64_t whole) {
  Decimal out{0, 0};
  for (int i = 0; i < 10; ++i) {
    if (out.remainder >= whole - part) {
      out.remainder -= whole - part;
      ++out.digit;
    } else {
      out.remainder += part;
    }
  }
  return out;
}

}  // namespace

int PercentOfRange(std::int64_t minimum, std::int64_t maximum, std::int64_t position) {
  if (maximum <= minimum) return 0;
  position = std::clamp(position, minimum, maximum);
  // Differences of two signed values fit an unsigned 64-bit value exactly.
  std::uint64_t whole = static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum);
  std::uint64_t part = static_cast<std::uint64_t>(position) - static_cast<std::uint64_t>(minimum);
  if (part == whole) return 100;
  Decimal tens = TimesTen(part, whole);
  Decimal units = TimesTen(tens.remainder, whole);
  return tens.digit * 10 + units.digit;
}

}  // namespace qm::ui
