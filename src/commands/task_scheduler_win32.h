// Work items of the system's task scheduler (its first interface, the one every
// Windows version of the engine has): created or replaced from a task plan, and
// deleted. Nothing happens when the scheduler's service is not running; other
// failures are silent, as the commands report nothing.
#pragma once

#include <string>

#include "commands/scheduled_tasks.h"

struct ITask;

namespace qm {

// Whether the task scheduler's service runs on the computer ("" for this one).
bool TaskSchedulerRunning(const std::string& computer);

void SaveWorkItem(const TaskPlan& plan);
// What SaveWorkItem sets on a work item before it saves it: program, folder,
// arguments, flags, the one trigger and the account (always: an empty account is
// the system's).
void ConfigureWorkItem(ITask* task, const TaskPlan& plan);
void DeleteWorkItem(const std::string& computer, const std::string& name);

}  // namespace qm
