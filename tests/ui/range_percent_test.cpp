/*
 * PercentOfRange gives the whole percent of position within minimum..maximum, truncated and
 * clamped to 0..100. An empty or inverted range gives 0. The cases reach ranges wider than int64
 * itself, such as INT64_MIN..INT64_MAX, so the computation must not overflow.
 */
#include "ui/model/range_percent.h"

#include <gtest/gtest.h>

#include <climits>

namespace qm::ui {
namespace {

TEST(RangePercent, WholePercentOfAnyRange) {
  const struct {
    std::int64_t minimum, maximum, position;
    int percent;
  } cases[] = {
      {0, 100, 0, 0},
      {0, 100, 42, 42},
      {0, 100, 100, 100},
      {0, 3, 1, 33},
      {0, 3, 2, 66},
      {-50, 50, 0, 50},
      {0, 100, -7, 0},    // below the range
      {0, 100, 250, 100},  // above it
      {10, 10, 10, 0},    // empty range
      {10, 0, 5, 0},      // inverted range
      // Byte counts near the 64-bit limit.
      {0, INT64_MAX, INT64_MAX / 2, 49},
      {0, INT64_MAX, INT64_MAX - 1, 99},
      {0, INT64_MAX, INT64_MAX, 100},
      {0, INT64_MAX, 4611686018427387904, 50},
      {INT64_MIN, INT64_MAX, 0, 50},
      {INT64_MIN, INT64_MAX, INT64_MIN, 0},
      {INT64_MIN, INT64_MAX, INT64_MAX - 1, 99},
      {INT64_MAX - 100, INT64_MAX, INT64_MAX - 1, 99},
      {0, 5'000'000'000'000'000'000, 1'000'000'000'000'000'000, 20},
  };
  // For 0..3 at 2 the result is 66 (66.6 truncated). INT64_MAX is odd, so INT64_MAX/2 lies just
  // below half and gives 49, while 4611686018427387904 lies just above half and gives 50.
  for (const auto& c : cases)
    EXPECT_EQ(PercentOfRange(c.minimum, c.maximum, c.position), c.percent)
        << c.minimum << " .. " << c.maximum << " at " << c.position;
}

}  // namespace
}  // namespace qm::ui
