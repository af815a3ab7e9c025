/*
 * Turns the text parameters of "Schedule Task" into a TaskPlan. PlanTask copies the names and
 * credentials, reads the flag texts and picks the one trigger. For a scheduled task, ParseUsDate
 * and FirstWeekDay supply the start date and the weekday. The caller's local time gives the hour
 * and minute.
 */
#include "commands/scheduled_tasks.h"

#include <array>
#include <cctype>

#include "commands/run_jobs.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads the digits at pos (at most four); empty when there are none.
std::optional<int> Number(std::string_view text, size_t& pos) {
  size_t start = pos;
  int value = 0;
  // The four-digit cap keeps int from overflowing and leaves further digits unread: "12345" stops
  // with pos at the 5, which the caller then rejects.
  while (pos < text.size() && pos - start < 4 && std::isdigit(static_cast<unsigned char>(text[pos])))
    value = value * 10 + (text[pos++] - '0');
  if (pos == start) return std::nullopt;
  return value;
}

}  // namespace

TaskPlan::~TaskPlan() { WipeSecret(password); }

std::optional<CalendarDate> ParseUsDate(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::optional<int> month = Number(text, pos);
  if (!month || pos >= text.size() || text[pos++] != '/') return std::nullopt;
  std::optional<int> day = Number(text, pos);
  if (!day || pos >= text.size() || text[pos++] != '/') return std::nullopt;
  size_t yearStart = pos;
  std::optional<int> year = Number(text, pos);
  if (!year) return std::nullopt;
  // What follows the date may only be a time, set off by a blank.
  if (pos < text.size() && text[pos] != ' ') return std::nullopt;
  // A year of one or two digits gets a century: 49 becomes 2049, 50 becomes 1950, and "7" becomes
  // 2007.
  if (pos - yearStart <= 2) *year += *year < 50 ? 2000 : 1900;
  if (*month < 1 || *month > 12 || *year < 1601) return std::nullopt;
  // Example: "2/29/2023" fails here, while "2/29/2024" passes, by the leap-year rule.
  if (*day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

std::optional<int> FirstWeekDay(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kNames = {"monday", "tuesday",  "wednesday", "thursday",
                                                             "friday", "saturday", "sunday"};
  for (size_t i = 0; i < kNames.size(); ++i)
    if (FindNoCase(text, kNames[i]) != std::string_view::npos) return static_cast<int>((i + 1) % 7);
  return std::nullopt;
}

std::string TaskComputer(std::string_view computer) {
  if (computer.empty()) return {};
  // A name that already starts with two backslashes is kept as it is, so none are doubled.
  if (computer.substr(0, 2) == "\\\\") return std::string(computer);
  return "\\\\" + std::string(computer);
}

void PlanTask(const TaskParameters& p, const LocalTime& now, TaskPlan& plan) {
  plan.name = p.name;
  plan.computer = TaskComputer(p.computer);
  plan.program = p.program;
  plan.folder = p.folder;
  plan.arguments = p.arguments;
  plan.account = p.account;
  plan.password = p.password;

  // The text before the bar is the interactive flag and the text after it the logged-on flag.
  // Without a bar, the whole text is the interactive flag and logged-on defaults to TRUE.
  size_t bar = p.interactiveAndLoggedOn.find('|');
  std::string interactive = p.interactiveAndLoggedOn.substr(0, bar);
  std::string loggedOn = bar == std::string::npos ? "TRUE" : p.interactiveAndLoggedOn.substr(bar + 1);
  plan.onlyIfLoggedOn = IsTrue(loggedOn);
  // Logged-on goes through IsTrue, while the other flags must equal "TRUE" exactly.
  plan.interactive = interactive == "TRUE";
  plan.ifConnectedToInternet = p.ifConnected == "TRUE";

  plan.trigger = TaskTrigger::Once;
  plan.startDate = now.date;
  if (p.scheduled == "TRUE") {
    std::optional<int> day = FirstWeekDay(p.days);
    plan.trigger = day ? TaskTrigger::Weekly : TaskTrigger::Daily;
    plan.weekDay = day.value_or(0);
    // A date that cannot be read starts the task today: the day it is
    // scheduled, not a day a century ago.
    plan.startDate = ParseUsDate(p.startDate).value_or(now.date);
  }
  // Later tests override earlier ones: system start beats logon, and both beat a daily or weekly
  // schedule. The start date read for that schedule stays in the plan.
  if (p.atLogon == "TRUE") plan.trigger = TaskTrigger::AtLogon;
  if (p.atSystemStart == "TRUE") plan.trigger = TaskTrigger::AtSystemStart;
  plan.startHour = now.hour;
  plan.startMinute = now.minute;
}

}  // namespace qm
