/*
 * Tests the parsing of dates and week days used for scheduled tasks, and the Schedule Task and
 * Delete Scheduled Task commands run against the fake process platform. Schedule Task expands its
 * text parameters, folds doubled backslashes in paths but not in the password, picks a trigger
 * from flags that count only as the exact text TRUE, takes the week day and start date from their
 * texts, and falls back to the current date when the date text holds none. The tests read the
 * planned task back from the fake's list of scheduled tasks.
 */
#include "commands/scheduled_tasks.h"

#include "process_test_support.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::ProcessCommandsTest;

TEST(ScheduledTasksTest, ParseUsDate) {
  struct Case {
    const char* text;
    std::optional<CalendarDate> date;
  };
  // Month comes first; two-digit years land in either century, as 24 and 99 show; a time may
  // follow after a blank, but any other trailing text, an out-of-range day or month, or February
  // 29 outside a leap year rejects the date.
  const Case cases[] = {
      {"3/14/2024", CalendarDate{2024, 3, 14}},
      {"12/31/1999 11:30 PM", CalendarDate{1999, 12, 31}},
      {"02/29/2024", CalendarDate{2024, 2, 29}},
      {"2/29/2023", std::nullopt},
      {"1/5/24", CalendarDate{2024, 1, 5}},
      {"1/5/99", CalendarDate{1999, 1, 5}},
      {"14/3/2024", std::nullopt},
      {"3/0/2024", std::nullopt},
      {"2024-03-14", std::nullopt},
      {"12:00 AM", std::nullopt},
      {"3/14/2024x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<CalendarDate> got = ParseUsDate(c.text);
    ASSERT_EQ(got.has_value(), c.date.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->year, c.date->year) << c.text;
      EXPECT_EQ(got->month, c.date->month) << c.text;
      EXPECT_EQ(got->day, c.date->day) << c.text;
    }
  }
}

TEST(ScheduledTasksTest, FirstWeekDayInMondayToSundayOrder) {
  // Days number Sunday 0 to Saturday 6; the search tries Monday through Sunday in turn and ignores
  // case.
  EXPECT_EQ(FirstWeekDay("Friday and Monday"), 1) << "Monday is looked for first";
  EXPECT_EQ(FirstWeekDay("every SUNDAY"), 0);
  EXPECT_EQ(FirstWeekDay("saturday"), 6);
  EXPECT_EQ(FirstWeekDay("every day"), std::nullopt);
}

TEST_F(ProcessCommandsTest, ScheduleTaskPlansItsTrigger) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;  // parameters 3 to 9
    TaskTrigger trigger;
    int weekDay;
    CalendarDate date;
    bool onlyIfLoggedOn, interactive, ifConnected;
  };
  const CalendarDate today{2024, 3, 14};
  // System start outranks logon, logon outranks a repeating trigger, and a repeat is weekly only
  // when its text names a day; the last case shows that lower-case or numeric truth leaves a
  // one-time task with default options.
  const Case cases[] = {
      {"weekly on the first day named",
       {"FALSE", "FALSE", "TRUE", "Monday, Friday", "6/1/2025", "TRUE", "TRUE|FALSE"},
       TaskTrigger::Weekly,
       1,
       {2025, 6, 1},
       false,
       true,
       true},
      {"daily when no day is named",
       {"", "", "TRUE", "every day", "6/1/2025", "", "FALSE"},
       TaskTrigger::Daily,
       0,
       {2025, 6, 1},
       true,
       false,
       false},
      {"a date that is no date starts today",
       {"", "", "TRUE", "", "12:00 AM", "", ""},
       TaskTrigger::Daily,
       0,
       today,
       true,
       false,
       false},
      {"at logon",
       {"", "TRUE", "TRUE", "monday", "6/1/2025", "", ""},
       TaskTrigger::AtLogon,
       1,
       {2025, 6, 1},
       true,
       false,
       false},
      {"system start wins",
       {"TRUE", "TRUE", "TRUE", "", "", "", ""},
       TaskTrigger::AtSystemStart,
       0,
       today,
       true,
       false,
       false},
      {"only the exact text TRUE counts",
       {"true", "-1", "True", "", "", "true", "true|true"},
       TaskTrigger::Once,
       0,
       today,
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    // Parameters are the name, the computer, the seven flags, then program, folder, arguments,
    // account and password.
    std::vector<std::string> params = {"Nightly $TITLE$", "server"};
    params.insert(params.end(), c.flags.begin(), c.flags.end());
    for (const char* p : {"C:\\Tools\\\\job.exe", "C:\\Tools\\", "/run", "svc", "pass\\\\word"}) params.push_back(p);
    Run({Cmd("Schedule Task", params)});
    ASSERT_EQ(platform.scheduled.size(), 1u);
    const auto& task = platform.scheduled[0];
    EXPECT_EQ(task.name, "Nightly Demo");
    // The bare computer name gains two leading backslashes, and the program path's doubled
    // backslash folds to one.
    EXPECT_EQ(task.computer, "\\\\server");
    EXPECT_EQ(task.program, "C:\\Tools\\job.exe");
    EXPECT_EQ(task.folder, "C:\\Tools\\");
    EXPECT_EQ(task.arguments, "/run");
    EXPECT_EQ(task.account, "svc");
    EXPECT_EQ(task.password, "pass\\\\word") << "a password is expanded, not folded like a path";
    EXPECT_EQ(task.trigger, c.trigger);
    if (c.trigger == TaskTrigger::Weekly) {
      EXPECT_EQ(task.weekDay, c.weekDay);
    }
    EXPECT_EQ(task.date.year, c.date.year);
    EXPECT_EQ(task.date.month, c.date.month);
    EXPECT_EQ(task.date.day, c.date.day);
    // The start time is the same in every case, whatever the flags.
    EXPECT_EQ(task.hour, 9);
    EXPECT_EQ(task.minute, 26);
    EXPECT_EQ(task.onlyIfLoggedOn, c.onlyIfLoggedOn);
    EXPECT_EQ(task.interactive, c.interactive);
    EXPECT_EQ(task.ifConnected, c.ifConnected);
  }
}

TEST_F(ProcessCommandsTest, DeleteScheduledTaskNamesComputerAndTask) {
  Run({Cmd("Delete Scheduled Task", {"Nightly $TITLE$", ""}), Cmd("Delete Scheduled Task", {"X", "\\\\host"})});
  // Each deletion is recorded as "computer|task"; an empty computer stays empty and the task name
  // is expanded.
  EXPECT_EQ(platform.deletedTasks, (std::vector<std::string>{"|Nightly Demo", "\\\\host|X"}));
}

}  // namespace
}  // namespace qm
