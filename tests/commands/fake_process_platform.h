// A process platform in memory, for the process and plug-in commands' tests:
// files in a map, programs that end as the test says, and a record of every
// call that reaches the system.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/process_platform.h"
#include "script/text.h"

namespace qm::testing {

class FakeProgram : public RunningProgram {
 public:
  bool ended = false;
  bool endsWhenWaitedFor = true;  // false: it runs on, however long it is waited for
  int waits = 0;
  unsigned waitedMs = 0;  // the time-out of the last wait
  bool Ended() override { return ended; }
  bool WaitForEnd(unsigned timeoutMs) override {
    ++waits;
    waitedMs = timeoutMs;
    if (endsWhenWaitedFor) ended = true;
    return ended;
  }
};

class FakeProcessPlatform : public ProcessPlatform {
 public:
  // --- Programs ------------------------------------------------------------------
  std::vector<RunJob> runs;
  std::vector<std::string> runFolders;  // the current folder while each program ran
  struct RunAsCall {
    std::string program, folder, arguments, user, password, domain, environment;
    int showMode = 0;
    bool wait = true;
  };
  std::vector<RunAsCall> runAsCalls;
  // What the next runs return; the default: started, exit code 0, ended.
  std::function<RunResult(const RunJob&)> onRun;
  std::function<RunResult()> onRunAs;
  std::string currentFolder = "C:\\start\\";

  RunResult RunProgram(const RunJob& job, const std::string&) override {
    runs.push_back(job);
    runFolders.push_back(currentFolder);
    if (onRun) return onRun(job);
    RunResult r;
    r.start = RunStart::Started;
    return r;
  }
  RunResult RunProgramAs(const RunAsJob& job, const std::string&) override {
    runAsCalls.push_back({job.program, job.folder, job.arguments, job.user, job.password, job.domain, job.environment,
                          job.showMode, job.wait});
    runFolders.push_back(currentFolder);
    if (onRunAs) return onRunAs();
    RunResult r;
    r.start = RunStart::Started;
    return r;
  }
  std::string CurrentFolder() override { return currentFolder; }
  void SetCurrentFolder(const std::string& folder) override { currentFolder = folder; }

  // --- Files ------------------------------------------------------------------------
  std::map<std::string, std::string> files;  // upper-cased path -> content
  std::set<std::string> inUse;               // upper-cased paths that cannot be deleted
  std::set<std::string> failWrites;          // upper-cased paths that cannot be created
  std::set<std::string> failRenamesFrom;     // upper-cased sources of renames that fail
  std::vector<std::string> deletedAtRestart;
  std::optional<std::string> engineImage = "MZ-engine|";
  std::string engineFolder = "C:\\engine\\";

  static std::string Key(const std::string& path) { return ToUpper(path); }
  void AddFile(const std::string& path, const std::string& content) { files[Key(path)] = content; }
  bool Has(const std::string& path) const { return files.count(Key(path)) != 0; }
  std::string Content(const std::string& path) const {
    auto it = files.find(Key(path));
    return it == files.end() ? std::string("<missing>") : it->second;
  }

  std::optional<std::string> EngineImage() override { return engineImage; }
  std::string EngineFolder() override { return engineFolder; }
  std::optional<std::string> ReadFile(const std::string& path) override {
    auto it = files.find(Key(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool CreateNewFile(const std::string& path, const std::string& data) override {
    if (Has(path) || failWrites.count(Key(path))) return false;
    files[Key(path)] = data;
    return true;
  }
  bool CopyToNewFile(const std::string& from, const std::string& to) override {
    std::optional<std::string> data = ReadFile(from);
    return data && CreateNewFile(to, *data);
  }
  bool FileExists(const std::string& path) override { return Has(path); }
  bool RenameFile(const std::string& from, const std::string& to) override {
    if (!Has(from) || Has(to) || failRenamesFrom.count(Key(from))) return false;
    files[Key(to)] = files[Key(from)];
    files.erase(Key(from));
    if (inUse.erase(Key(from))) inUse.insert(Key(to));
    return true;
  }
  bool RemoveFile(const std::string& path) override {
    if (inUse.count(Key(path))) return false;
    return files.erase(Key(path)) != 0;
  }
  void DeleteAtRestart(const std::string& path) override { deletedAtRestart.push_back(path); }
  bool SameFolder(const std::string& a, const std::string& b) override {
    return EqualsNoCase(WithTrailingBackslash(a), WithTrailingBackslash(b));
  }

  // --- Processes and windows ---------------------------------------------------------
  std::vector<ProcessEntry> processes;
  uint32_t ownId = 1;
  std::set<uint32_t> unkillable;
  std::vector<uint32_t> ended;
  std::vector<TopWindow> windows;
  std::vector<uintptr_t> closeRequests;

  std::vector<ProcessEntry> Processes() override { return processes; }
  uint32_t OwnProcessId() override { return ownId; }
  bool EndProcess(uint32_t id) override {
    ended.push_back(id);
    if (unkillable.count(id)) return false;
    std::erase_if(processes, [&](const ProcessEntry& p) { return p.id == id; });
    return true;
  }
  std::vector<TopWindow> TopLevelWindows() override { return windows; }
  void AskToClose(uintptr_t window) override { closeRequests.push_back(window); }

  // --- Services, restart, tasks ------------------------------------------------------
  std::map<std::string, int> services;  // upper-cased name -> state
  std::vector<std::string> serviceQueries;
  int ServiceState(const std::string& computer, const std::string& service) override {
    serviceQueries.push_back(computer + "|" + service);
    auto it = services.find(ToUpper(service));
    return it == services.end() ? 0 : it->second;
  }

  struct RegistryWrite {
    Hive hive;
    std::string key, name, data;
  };
  std::vector<RegistryWrite> registryWrites;
  bool registryFails = false;
  bool WriteRegistryString(Hive hive, const std::string& key, const std::string& name,
                           const std::string& data) override {
    if (registryFails) return false;
    registryWrites.push_back({hive, key, name, data});
    return true;
  }
  int restarts = 0;
  bool restartRefused = false;
  bool RequestRestart() override {
    ++restarts;
    return !restartRefused;
  }

  LocalTime now{{2024, 3, 14}, 9, 26};
  LocalTime Now() override { return now; }
  struct ScheduledTask {
    std::string name, computer, program, folder, arguments, account, password;
    bool onlyIfLoggedOn, interactive, ifConnected;
    TaskTrigger trigger;
    int weekDay;
    CalendarDate date;
    int hour, minute;
  };
  std::vector<ScheduledTask> scheduled;
  std::vector<std::string> deletedTasks;
  void ScheduleTask(const TaskPlan& p) override {
    scheduled.push_back({p.name, p.computer, p.program, p.folder, p.arguments, p.account, p.password, p.onlyIfLoggedOn,
                         p.interactive, p.ifConnectedToInternet, p.trigger, p.weekDay, p.startDate, p.startHour,
                         p.startMinute});
  }
  void DeleteScheduledTask(const std::string& computer, const std::string& name) override {
    deletedTasks.push_back(computer + "|" + name);
  }

  // --- Tray, plug-ins, boxes ------------------------------------------------------------
  std::vector<std::string> trayCalls;
  void HideToTray(bool showIcon) override { trayCalls.push_back(showIcon ? "hide+icon" : "hide"); }
  void ShowTrayIcon() override { trayCalls.push_back("icon"); }
  void RestoreFromTray() override { trayCalls.push_back("restore"); }
  void RemoveTrayIcon() override { trayCalls.push_back("remove"); }

  std::vector<PluginCall> pluginCalls;
  std::function<PluginReply(const PluginCall&)> onPlugin;
  PluginReply CallPlugin(const PluginCall& call) override {
    pluginCalls.push_back(call);
    if (onPlugin) return onPlugin(call);
    return PluginReply{PluginReply::Kind::NoResult, {}, false};
  }

  std::vector<std::string> errors;
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
};

}  // namespace qm::testing
