/*
 * Table tests of the HTTP resume helpers: how far back a resumed download restarts, how a
 * Content-Range header is parsed, which way a server's answer to a range request sends the
 * writing, and what full size a response announces.
 */
#include "media/http_resume.h"

#include <gtest/gtest.h>

namespace qm::media {
namespace {

// Resuming backs off 2048 bytes from the partial size and never goes below zero: 5000 gives 2952,
// 2049 gives 1, and 2048 or less gives 0. Without resume the offset is 0.
TEST(HttpResumeTest, ResumeOffsets) {
  struct Case {
    uint64_t partial;
    bool resume;
    uint64_t offset;
  } cases[] = {
      {0, true, 0},           {2048, true, 0},         {2049, true, 1},
      {5000, true, 2952},     {5000, false, 0},        {6000000000ULL, true, 6000000000ULL - 2048},
  };
  for (const Case& c : cases) EXPECT_EQ(ResumeOffset(c.partial, c.resume), c.offset) << c.partial << " " << c.resume;
}

TEST(HttpResumeTest, ContentRanges) {
  auto range = ParseContentRange("bytes 2952-4999/5000");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 2952u);
  EXPECT_EQ(range->last, 4999u);
  EXPECT_EQ(range->total, 5000u);
  range = ParseContentRange(" bytes 4294967296-6442450943/6442450944 ");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 4294967296ULL);
  EXPECT_EQ(range->total, 6442450944ULL);
  range = ParseContentRange("bytes 0-9/*");
  ASSERT_TRUE(range);
  // A star total parses with no total. The texts below are all rejected: empty text, the
  // unsatisfied form, a last byte before the first, a total not above the last byte, another unit,
  // a non-digit, and values past 64 bits.
  EXPECT_FALSE(range->total);
  for (const char* bad : {"", "bytes */5000", "bytes 10-5/20", "bytes 0-9/9", "items 0-9/10", "bytes 0-x/10",
                          "bytes 0-99999999999999999999/100000000000000000000"})
    EXPECT_FALSE(ParseContentRange(bad)) << bad;
}

// Only a 206 whose range starts at the asked offset continues the partial file. A 416 restarts
// when something was already written and fails when the offset is zero.
TEST(HttpResumeTest, TheAnswerToARangeDecidesWhereWritingStarts) {
  struct Case {
    int status;
    uint64_t offset;
    const char* contentRange;
    RangeAnswer answer;
  } cases[] = {
      {206, 2952, "bytes 2952-4999/5000", RangeAnswer::Continue},
      {206, 2952, "bytes 0-4999/5000", RangeAnswer::Restart},  // not the range asked for
      {206, 2952, "", RangeAnswer::Restart},
      {200, 2952, "", RangeAnswer::FromStart},                // range ignored: the whole file
      {200, 0, "", RangeAnswer::FromStart},
      {416, 2952, "bytes */1000", RangeAnswer::Restart},      // the partial file is larger than the resource
      {416, 0, "", RangeAnswer::Failed},
      {404, 2952, "", RangeAnswer::Failed},
      {500, 0, "", RangeAnswer::Failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeRangeAnswer(c.status, c.offset, c.contentRange), c.answer) << c.status << " " << c.contentRange;
}

TEST(HttpResumeTest, ExpectedSizes) {
  EXPECT_EQ(ExpectedFileSize(206, "bytes 2952-4999/5000", "2048"), 5000u);
  EXPECT_EQ(ExpectedFileSize(200, "", " 5000 "), 5000u);
  EXPECT_EQ(ExpectedFileSize(200, "", "6442450944"), 6442450944ULL);
  EXPECT_FALSE(ExpectedFileSize(200, "", ""));
  EXPECT_FALSE(ExpectedFileSize(206, "bytes 0-9/*", "10"));
}

}  // namespace
}  // namespace qm::media
