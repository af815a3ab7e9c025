// "Schedule Task" and "Delete Scheduled Task": a work item of the system's task
// scheduler with one trigger. The parameters are read into a task plan here;
// the platform creates or replaces the work item from the plan.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

struct LocalTime {
  CalendarDate date;
  int hour = 0;
  int minute = 0;
};

enum class TaskTrigger { Once, Daily, Weekly, AtLogon, AtSystemStart };

struct TaskPlan {
  std::string name;
  std::string computer;  // empty: this computer; otherwise "\\" + name
  std::string program;
  std::string folder;
  std::string arguments;
  std::string account;   // empty: the system's account
  std::string password;  // wiped when the plan goes
  bool onlyIfLoggedOn = true;
  bool interactive = false;
  bool ifConnectedToInternet = false;
  TaskTrigger trigger = TaskTrigger::Once;
  int weekDay = 0;  // 0 Sunday ... 6 Saturday, for a weekly trigger
  CalendarDate startDate;
  int startHour = 0;
  int startMinute = 0;

  TaskPlan() = default;
  TaskPlan(const TaskPlan&) = delete;
  TaskPlan& operator=(const TaskPlan&) = delete;
  ~TaskPlan();
};

// The parameters of "Schedule Task" as the command reads them (3-14 already
// path-expanded).
struct TaskParameters {
  std::string name;
  std::string computer;
  std::string atSystemStart, atLogon, scheduled;
  std::string days;
  std::string startDate;
  std::string ifConnected;
  std::string interactiveAndLoggedOn;  // "A|B"
  std::string program, folder, arguments, account, password;
};

// The plan of a task: flags, the one trigger and its start. now gives the
// start time, and the start date when the date text is not a date.
void PlanTask(const TaskParameters& p, const LocalTime& now, TaskPlan& plan);

// The computer a scheduler connects to: empty for this computer, otherwise the
// name with a leading "\\".
std::string TaskComputer(std::string_view computer);

// A date in the United States English short form: month/day/year, the year in
// two or four digits, optionally followed by a time, which is ignored.
std::optional<CalendarDate> ParseUsDate(std::string_view text);

// The day of a weekly trigger: the first of "monday" ... "sunday" (in that
// order) found in the text ignoring case, as 0 Sunday ... 6 Saturday.
std::optional<int> FirstWeekDay(std::string_view text);

}  // namespace qm
