// The decisions behind the worker supervision: what an expired watchdog does,
// and how often a retry form may answer itself.
#include <gtest/gtest.h>

#include "ui/retry/unattended_answers.h"
#include "ui/workers/watchdog.h"

namespace qm::ui {
namespace {

TEST(Watchdog, TickCheckedWorkersLiveOnWhileTheyReport) {
  const struct {
    Watchdog watchdog;
    const char* active;
    const char* delegate;
    WatchdogVerdict verdict;
  } cases[] = {
      {Watchdog::spoolTimer, "100", "250", WatchdogVerdict::Rearm},   // reported since the baseline
      {Watchdog::spoolTimer, "250", "250", WatchdogVerdict::GiveUp},  // silent for a whole interval
      {Watchdog::thyTimer, "", "", WatchdogVerdict::GiveUp},
      {Watchdog::traTimer, "100", "250", WatchdogVerdict::GiveUp},   // program runs end whatever they do
      {Watchdog::traxTimer, "100", "250", WatchdogVerdict::GiveUp},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Judge(c.watchdog, c.active, c.delegate), c.verdict) << Describe(c.watchdog).name;
}

TEST(Watchdog, OnlyProgramRunsPublishTheScriptsProgressOnEveryTurn) {
  for (int i = 0; i < kWatchdogCount; ++i) {
    const WatchdogInfo& info = Describe(static_cast<Watchdog>(i));
    EXPECT_EQ(info.programWorker, !info.tickChecked) << info.name;
    EXPECT_EQ(info.programWorker, info.name == "traTimer" || info.name == "traxTimer") << info.name;
  }
}

TEST(UnattendedAnswers, FormsAnswerThemselvesAFewTimesInARowThenGiveUp) {
  UnattendedAnswers answers(3);
  EXPECT_TRUE(answers.TimedOut());
  EXPECT_TRUE(answers.TimedOut());
  EXPECT_TRUE(answers.TimedOut());
  EXPECT_FALSE(answers.TimedOut()) << "the fourth time-out in a row gives up";
  EXPECT_FALSE(answers.TimedOut());
  answers.Answered();
  EXPECT_TRUE(answers.TimedOut()) << "a person's answer starts the count again";
}

}  // namespace
}  // namespace qm::ui
