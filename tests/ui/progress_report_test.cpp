/*
 * These tests check ReportProgress, which writes a report's text, minimum, maximum and position
 * into the published progress variables, along with the tick it is given. kKeepPosition keeps the
 * stored range and position, kReportKeepText keeps the stored text, and kReportPublished rewrites
 * the stored values. In every case the tick is replaced.
 */
#include "ui/progress/progress_report.h"

#include <gtest/gtest.h>

namespace qm::ui {
namespace {

struct Published {
  std::string text, minimum, maximum, position, tick;
};

// All five values are read back as the stored text.
Published Read(TVariableManager& vars) {
  return {vars.Get("KUVO_thProgressText"), vars.Get("KUVO_thMin"), vars.Get("KUVO_thMax"), vars.Get("KUVO_thProgress"),
          vars.Get("KUVO_LastDelegateTick")};
}

TEST(ProgressReport, WritesWhatTheReportCarries) {
  const struct {
    const char* what;
    std::string text;
    std::int64_t minimum, maximum, position;
    Published expected;
  } cases[] = {
      {"a full report", "Copying a.txt", 0, 5368709120, 2684354560,
       {"Copying a.txt", "0", "5368709120", "2684354560", "4000000000"}},
      {"position -1 keeps the range and position", "Deleting", 5, 6, kKeepPosition,
       {"Deleting", "1", "300", "200", "4000000000"}},
      {"$IGNORE$ keeps the text", std::string(kReportKeepText), 0, 10, 7,
       {"Before", "0", "10", "7", "4000000000"}},
      {"a ping only proves that the worker is alive", std::string(kReportKeepText), 0, 0, kKeepPosition,
       {"Before", "1", "300", "200", "4000000000"}},
      {"$KUVO$ writes the published values back", std::string(kReportPublished), 9, 9, 9,
       {"Before", "1", "300", "200", "4000000000"}},
  };
  // Each case starts from the same prior values, so "kept" shows as Before, 1, 300 and 200. The
  // tick 17 must always become 4000000000, which fits only in unsigned 32 bits.
  for (const auto& c : cases) {
    TVariableManager vars;
    vars.Put("KUVO_thProgressText", "Before");
    vars.Put("KUVO_thMin", "1");
    vars.Put("KUVO_thMax", "300");
    vars.Put("KUVO_thProgress", "200");
    vars.Put("KUVO_LastDelegateTick", "17");
    ReportProgress(vars, 4000000000u, c.text, c.minimum, c.maximum, c.position);
    Published got = Read(vars);
    EXPECT_EQ(got.text, c.expected.text) << c.what;
    EXPECT_EQ(got.minimum, c.expected.minimum) << c.what;
    EXPECT_EQ(got.maximum, c.expected.maximum) << c.what;
    EXPECT_EQ(got.position, c.expected.position) << c.what;
    EXPECT_EQ(got.tick, c.expected.tick) << c.what << ": the tick is unsigned 32-bit";
  }
}

// With kReportPublished, a maximum that is no number is rewritten as 100 and an empty position as
// 0. The text is kept.
TEST(ProgressReport, PublishedValuesThatAreNoNumbersReadAsTheDefaults) {
  TVariableManager vars;
  vars.Put("KUVO_thProgressText", "Working");
  vars.Put("KUVO_thMax", "lots");
  vars.Put("KUVO_thProgress", "");
  ReportProgress(vars, 1, kReportPublished, 0, 0, 0);
  EXPECT_EQ(vars.Get("KUVO_thMax"), "100");
  EXPECT_EQ(vars.Get("KUVO_thProgress"), "0");
  EXPECT_EQ(vars.Get("KUVO_thProgressText"), "Working");
}

}  // namespace
}  // namespace qm::ui
