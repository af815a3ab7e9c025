/*
 * Decides what the taskbar button shows from the script's variables, and puts a modal box's paused
 * or error state on it. TaskbarProgressFor reads PROGRESSMODE and then either the
 * CUSTOM_TASKBAR_PROGRESS_* values or a refresh's position and maximum. TaskbarPause saves
 * PROGRESSMODE on its first On and writes it back on Off, so the next refresh sees the restored
 * mode.
 */
#include "ui/progress/taskbar_progress.h"

#include <algorithm>

namespace qm::ui {

namespace {

constexpr std::string_view kTag = "ShowDesign";

// Negative counts become 0 because the button's values are unsigned: -5 gives 0, and 7 gives 7.
std::uint64_t NonNegative(std::int64_t value) { return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)); }

}  // namespace

TaskbarState TaskbarStateOfMode(std::string_view mode) {
  if (mode == "MARQUEE") return TaskbarState::Indeterminate;
  if (mode == "ERROR") return TaskbarState::Error;
  if (mode == "PAUSE") return TaskbarState::Paused;
  return TaskbarState::Normal;
}

TaskbarProgress TaskbarProgressFor(const TVariableManager& vars, const ProgressValues& values) {
  TaskbarProgress progress;
  progress.state = TaskbarStateOfMode(vars.Get("PROGRESSMODE"));
  // A marquee takes no value, so hasValue stays false.
  if (progress.state == TaskbarState::Indeterminate) return progress;
  if (EqualsNoCase(vars.Get("CUSTOM_TASKBAR_PROGRESS_ENABLED"), "TRUE")) {
    auto completed = ParseInt64(vars.Get("CUSTOM_TASKBAR_PROGRESS_PERCENT"));
    auto total = ParseInt64(vars.Get("CUSTOM_TASKBAR_PROGRESS_MAX"));
    // Values that are no numbers leave the button's value as it was.
    if (!completed || !total) return progress;
    progress.completed = NonNegative(*completed);
    progress.total = NonNegative(*total);
  } else {
    progress.completed = NonNegative(values.position);
    progress.total = NonNegative(values.maximum);
  }
  progress.hasValue = true;
  return progress;
}

TaskbarState TaskbarPause::On(TVariableManager& vars, bool error) {
  // Only the first On saves the mode. A later On while the box is still open, such as an error
  // after a pause, therefore still lets Off restore the mode from before both.
  if (!on_) {
    saved_ = vars.Get("PROGRESSMODE");
    on_ = true;
  }
  vars.SetVariable("PROGRESSMODE", error ? "ERROR" : "PAUSE", kTag);
  return TaskbarStateOfMode(vars.Get("PROGRESSMODE"));
}

TaskbarState TaskbarPause::Off(TVariableManager& vars) {
  if (on_) {
    vars.SetVariable("PROGRESSMODE", saved_, kTag);
    on_ = false;
  }
  return TaskbarStateOfMode(vars.Get("PROGRESSMODE"));
}

}  // namespace qm::ui
