/*
 * These tests check FormatSize. Counts below 1048576 are shown in bytes; counts from there up to
 * 1073741823 are shown in KB (count/1024, truncated); larger counts are shown in MB. Digits are
 * grouped by commas, and negative counts stay in bytes. For example, 1073741823 gives 1,048,575
 * KB, and INT64_MAX/1048576 gives 8,796,093,022,207 MB.
 */
#include "ui/handlers/size_format.h"

#include <gtest/gtest.h>

#include <climits>

namespace qm::ui {
namespace {

TEST(SizeFormat, UnitsAndGrouping) {
  const struct {
    std::int64_t count;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "1,000 bytes"},
      {1048575, "1,048,575 bytes"},
      {1048576, "1,024 KB"},
      {1572864, "1,536 KB"},
      {1073741823, "1,048,575 KB"},
      {1073741824, "1,024 MB"},
      {5368709120, "5,120 MB"},
      {-1, "-1 bytes"},
      {-5368709120, "-5,368,709,120 bytes"},
      {INT64_MIN, "-9,223,372,036,854,775,808 bytes"},
      {INT64_MAX, "8,796,093,022,207 MB"},
  };
  SizeUnits units;
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.count, units), c.text) << c.count;
}

TEST(SizeFormat, UnitWordsComeFromTheCaller) {
  // The unit words come from SizeUnits, so only the numbers and grouping are fixed.
  SizeUnits units{"Bytes", "Ko", "Mo"};
  EXPECT_EQ(FormatSize(12, units), "12 Bytes");
  EXPECT_EQ(FormatSize(2048 * 1024, units), "2,048 Ko");
}

}  // namespace
}  // namespace qm::ui
