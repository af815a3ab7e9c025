// What the taskbar button shows, decided from the variables: the state named by
// PROGRESSMODE, the value of a progress refresh (or the script's own
// CUSTOM_TASKBAR_PROGRESS_* values), and the paused or error state that modal
// boxes put on the button while they are open. The Windows side applies the
// answers through the taskbar list object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/variables.h"
#include "ui/handlers/progress_refresh.h"

namespace qm::ui {

// The values are those of the taskbar list's progress flags.
enum class TaskbarState { None = 0, Indeterminate = 1, Normal = 2, Error = 4, Paused = 8 };

// "MARQUEE" indeterminate, "ERROR" error, "PAUSE" paused, anything else normal
// (compared exactly).
TaskbarState TaskbarStateOfMode(std::string_view mode);

struct TaskbarProgress {
  TaskbarState state = TaskbarState::Normal;
  bool hasValue = false;  // set the value below (never for a marquee)
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
};

// The taskbar side of a progress refresh.
TaskbarProgress TaskbarProgressFor(const TVariableManager& vars, const ProgressValues& values);

// The paused or error state around a modal box. The first On remembers
// PROGRESSMODE, every On sets it to "ERROR" or "PAUSE", Off puts the remembered
// value back; each returns the state the button must show now. GUI thread only.
class TaskbarPause {
 public:
  TaskbarState On(TVariableManager& vars, bool error);
  TaskbarState Off(TVariableManager& vars);
  bool Active() const { return on_; }

 private:
  bool on_ = false;
  std::string saved_;
};

}  // namespace qm::ui
