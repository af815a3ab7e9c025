#include "ui/messages/download_progress_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace qm::ui {
namespace {

TEST(DownloadProgressText, BytesAreGroupedByThousands) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
               {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(GroupedBytes(c.bytes), c.text);
}

TEST(DownloadProgressText, PercentIsOneAheadAndAtMostAHundred) {
  const struct {
    std::uint64_t received, total;
    int percent;
  } cases[] = {{0, 1000, 1},     {500, 1000, 51},  {999, 1000, 100}, {1000, 1000, 100}, {2000, 1000, 100},
               {10, 0, 0},       // total unknown
               {std::numeric_limits<std::uint64_t>::max() / 2, std::numeric_limits<std::uint64_t>::max(), 51}};
  for (const auto& c : cases) EXPECT_EQ(DownloadPercent(c.received, c.total), c.percent) << c.received << "/" << c.total;
}

TEST(DownloadProgressText, StatusAndChunkTexts) {
  EXPECT_EQ(DownloadChunkText(1234567, 0), "1,234,567 bytes received");
  EXPECT_EQ(DownloadChunkText(500, 1000), "500 bytes received, 51% complete");
  const struct {
    int code;
    const char* detail;
    const char* text;
  } cases[] = {
      {2, "www.example.com", "Connecting to www.example.com"},
      {1, "http://example.com/a.7z", "Locating resource http://example.com/a.7z"},
      {5, "whatever", "500 bytes received, 51% complete"},  // transferring data
      {0, "no word for this code", "no word for this code"},
      {34, "beyond the table", "beyond the table"},
      {-1, "before the table", "before the table"},
  };
  for (const auto& c : cases) EXPECT_EQ(DownloadStatusText(c.code, c.detail, 500, 1000), c.text) << c.code;
}

}  // namespace
}  // namespace qm::ui
