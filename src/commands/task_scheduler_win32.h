// Work items of the system's task scheduler (its first interface, the one every
// Windows version of the engine has): created or replaced from a task plan, and
// deleted. Nothing happens when the scheduler's service is not running; other
// failures are silent, as the commands report nothing.
#pragma once

#include <string>

#include "commands/scheduled_tasks.h"

namespace qm {

// Whether the task scheduler's service runs on the computer ("" for this one).
bool TaskSchedulerRunning(const std::string& computer);

void SaveWorkItem(const TaskPlan& plan);
void DeleteWorkItem(const std::string& computer, const std::string& name);

}  // namespace qm
