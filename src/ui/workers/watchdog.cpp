/*
 * Holds the watchdog table, indexed by the Watchdog enum, and decides what an expired watchdog
 * does.
 */
#include "ui/workers/watchdog.h"

namespace qm::ui {

namespace {

// The order must match the enum, since Describe indexes by the enum's value.
constexpr WatchdogInfo kWatchdogs[kWatchdogCount] = {
    {"thzTimer", true, false},  {"thyTimer", true, false},   {"thxTimer", true, false},
    {"tdemTimer", true, false}, {"tfafTimer", true, false},  {"plugTimer", true, false},
    {"spoolTimer", true, false}, {"traTimer", false, true},   {"traxTimer", false, true},
};

}  // namespace

const WatchdogInfo& Describe(Watchdog watchdog) { return kWatchdogs[static_cast<int>(watchdog)]; }

WatchdogVerdict Judge(Watchdog watchdog, std::string_view lastActiveTick, std::string_view lastDelegateTick) {
  if (!Describe(watchdog).tickChecked) return WatchdogVerdict::GiveUp;
  // The ticks are compared as text: "1500" against "2300" rearms, while "1500" against "1500"
  // gives up.
  return lastActiveTick != lastDelegateTick ? WatchdogVerdict::Rearm : WatchdogVerdict::GiveUp;
}

}  // namespace qm::ui
