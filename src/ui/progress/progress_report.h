// How worker threads publish progress: they never touch a window, they write
// the progress variables (KUVO_thProgressText, KUVO_thMin, KUVO_thMax,
// KUVO_thProgress) and the tick of their last report (KUVO_LastDelegateTick),
// each under the store's own lock. The GUI thread shows the values on its own
// schedule, and the watchdogs read the tick to tell a live worker from a stuck
// one.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/variables.h"

namespace qm::ui {

// Report texts with a meaning of their own: take the published values again,
// and leave the published text alone.
inline constexpr std::string_view kReportPublished = "$KUVO$";
inline constexpr std::string_view kReportKeepText = "$IGNORE$";
// A position of -1 leaves the published range and position alone; together
// with kReportKeepText the report only proves that the worker is alive.
inline constexpr std::int64_t kKeepPosition = -1;

// Callable from any thread. tick is the system's millisecond tick count.
void ReportProgress(TVariableManager& vars, std::uint32_t tick, std::string_view text, std::int64_t minimum,
                    std::int64_t maximum, std::int64_t position);

}  // namespace qm::ui
