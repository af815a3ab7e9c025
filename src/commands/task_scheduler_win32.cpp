#include "commands/task_scheduler_win32.h"

#include <windows.h>

#include <mstask.h>
#include <objbase.h>

#include "commands/service_query_win32.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm {

namespace {

constexpr const char* kSchedulerService = "Schedule";

// The scheduler of a computer; empty when it cannot be reached.
win32::ComPtr<ITaskScheduler> Connect(const std::string& computer) {
  win32::ComPtr<ITaskScheduler> scheduler;
  if (FAILED(::CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                scheduler.PutVoid())))
    return {};
  if (!computer.empty() && FAILED(scheduler->SetTargetComputer(win32::Widen(computer).c_str()))) return {};
  return scheduler;
}

WORD TriggerType(TaskTrigger trigger) {
  switch (trigger) {
    case TaskTrigger::Once:
      return TASK_TIME_TRIGGER_ONCE;
    case TaskTrigger::Daily:
      return TASK_TIME_TRIGGER_DAILY;
    case TaskTrigger::Weekly:
      return TASK_TIME_TRIGGER_WEEKLY;
    case TaskTrigger::AtLogon:
      return TASK_EVENT_TRIGGER_AT_LOGON;
    case TaskTrigger::AtSystemStart:
      return TASK_EVENT_TRIGGER_AT_SYSTEMSTART;
  }
  return TASK_TIME_TRIGGER_ONCE;
}

// The task's one trigger, in place of the ones it had.
void ReplaceTriggers(ITask* task, const TaskPlan& plan) {
  WORD count = 0;
  if (SUCCEEDED(task->GetTriggerCount(&count)))
    for (WORD i = count; i > 0; --i) task->DeleteTrigger(i - 1);
  WORD index = 0;
  win32::ComPtr<ITaskTrigger> trigger;
  if (FAILED(task->CreateTrigger(&index, trigger.Put()))) return;
  TASK_TRIGGER data{};
  data.cbTriggerSize = sizeof data;
  data.wBeginYear = static_cast<WORD>(plan.startDate.year);
  data.wBeginMonth = static_cast<WORD>(plan.startDate.month);
  data.wBeginDay = static_cast<WORD>(plan.startDate.day);
  data.wStartHour = static_cast<WORD>(plan.startHour);
  data.wStartMinute = static_cast<WORD>(plan.startMinute);
  data.TriggerType = static_cast<TASK_TRIGGER_TYPE>(TriggerType(plan.trigger));
  if (plan.trigger == TaskTrigger::Daily) data.Type.Daily.DaysInterval = 1;
  if (plan.trigger == TaskTrigger::Weekly) {
    data.Type.Weekly.WeeksInterval = 1;
    data.Type.Weekly.rgfDaysOfTheWeek = static_cast<WORD>(TASK_SUNDAY << plan.weekDay);
  }
  trigger->SetTrigger(&data);
}

}  // namespace

bool TaskSchedulerRunning(const std::string& computer) {
  return QueryServiceState(computer, kSchedulerService) == SERVICE_RUNNING;
}

void ConfigureWorkItem(ITask* task, const TaskPlan& plan) {
  task->SetApplicationName(win32::Widen(plan.program).c_str());
  task->SetWorkingDirectory(win32::Widen(plan.folder).c_str());
  task->SetParameters(win32::Widen(plan.arguments).c_str());
  DWORD flags = plan.onlyIfLoggedOn ? TASK_FLAG_RUN_ONLY_IF_LOGGED_ON : 0;
  if (plan.interactive) flags |= TASK_FLAG_INTERACTIVE;
  if (plan.ifConnectedToInternet) flags |= TASK_FLAG_RUN_IF_CONNECTED_TO_INTERNET;
  task->SetFlags(flags);
  ReplaceTriggers(task, plan);
  // The account is always set: an empty one is the system's, which a script asks
  // for by leaving it empty (the system's account takes no password).
  std::wstring password = win32::Widen(plan.password);
  task->SetAccountInformation(win32::Widen(plan.account).c_str(), plan.account.empty() ? nullptr : password.c_str());
  ::SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
}

void SaveWorkItem(const TaskPlan& plan) {
  if (!TaskSchedulerRunning(plan.computer)) return;
  win32::ComScope com;
  win32::ComPtr<ITaskScheduler> scheduler = Connect(plan.computer);
  if (!scheduler) return;
  std::wstring name = win32::Widen(plan.name);
  win32::ComPtr<ITask> task;
  if (FAILED(scheduler->Activate(name.c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.Put()))) &&
      FAILED(scheduler->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(task.Put()))))
    return;
  ConfigureWorkItem(task.get(), plan);
  win32::ComPtr<IPersistFile> file;
  if (SUCCEEDED(task->QueryInterface(IID_IPersistFile, file.PutVoid()))) file->Save(nullptr, TRUE);
}

void DeleteWorkItem(const std::string& computer, const std::string& name) {
  if (!TaskSchedulerRunning(computer)) return;
  win32::ComScope com;
  if (win32::ComPtr<ITaskScheduler> scheduler = Connect(computer)) scheduler->Delete(win32::Widen(name).c_str());
}

}  // namespace qm
