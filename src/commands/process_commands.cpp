/*
 * Implements the commands that run programs, look up or end processes, close windows, query
 * services, schedule tasks and use the notification area, each bound to one ProcessPlatform by
 * RegisterProcessCommands. Program runs share one path: RunInFolder sets the current folder for
 * the time of the run, then FinishProgramRun handles a cancel and writes the exit code. A
 * light-mode setup that outlives its command goes into the file-wide pendingLightModeRuns. Those
 * runs are settled at the start of each later light-mode command and through SettleLightModeRuns.
 */
#include "commands/process_commands.h"

#include <array>

#include "commands/cancel_protocol.h"
#include "commands/command_context.h"
#include "commands/light_mode.h"
#include "commands/restart_commands.h"
#include "commands/scheduled_tasks.h"
#include "script/interpreter.h"

namespace qm {

namespace {

constexpr std::string_view kRunCancelTag = "Cancel at Run-Program Time";
constexpr std::string_view kRunAsCancelTag = "Cancel at Run-As Time";
constexpr std::string_view kLightModeCancelTag = "Cancel at Light-Mode Time";
// Each round lists the windows again and asks only the first match to close.
constexpr int kCloseRounds = 10;  // Terminate Program asks the first match this many times

// Shared by every light-mode command for as long as the process lives.
PendingLightModeRuns pendingLightModeRuns;

// Puts the current folder back when the command ends, however it ends.
class CurrentFolderScope {
 public:
  CurrentFolderScope(ProcessPlatform& platform, const std::string& folder)
      : platform_(platform), saved_(platform.CurrentFolder()) {
    // An empty folder leaves the current folder alone, though the destructor still sets back the
    // saved one.
    if (!folder.empty()) platform_.SetCurrentFolder(folder);
  }
  // Runs even when the run throws, so a failed command never leaves the folder changed.
  ~CurrentFolderScope() { platform_.SetCurrentFolder(saved_); }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  ProcessPlatform& platform_;
  std::string saved_;
};

// A program run with the given folder as the current one for its time.
template <typename Run>
RunResult RunInFolder(ProcessPlatform& platform, const std::string& folder, Run run) {
  CurrentFolderScope scope(platform, folder);
  return run();
}

// The end of a program run: a cancel is dealt with first, then the exit-code
// variable is written, unless the cancel ended the script.
void FinishProgramRun(Interpreter& in, ProcessPlatform& platform, size_t targetParameter, std::string_view cancelTag,
                      int32_t exitCode) {
  CommandContext ctx(in);
  auto showError = [&](const std::string& text) { platform.ShowError(MessageCaption(in.GetSession()), text); };
  // When the cancel ends the script, the exit code is not written.
  if (FinishCancellableWait(in, cancelTag, showError) == AfterCancel::ScriptEnds) return;
  // An empty target parameter means the script does not want the exit code.
  if (ctx.Raw(targetParameter).empty()) return;
  ctx.Set(ctx.TargetAsWritten(targetParameter), std::to_string(exitCode));
}

// --- Programs -------------------------------------------------------------------------

void RunProgramCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  RunJob job;
  job.program = ctx.PathExpanded(1);
  job.hidden = ctx.Bool(2);
  job.arguments = ctx.PathExpanded(3);
  job.wait = ctx.Bool(4);
  // The program runs in its own directory.
  job.folder = ExtractFileDir(job.program);
  RunResult result = RunInFolder(platform, job.folder, [&] { return platform.RunProgram(job, in.bitnessMode); });
  FinishProgramRun(in, platform, 5, kRunCancelTag, ExitCodeOf(result));
}

void RunProgramAsCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  RunAsJob job;
  job.program = ctx.PathExpanded(1);
  job.folder = ctx.PathExpanded(2);
  job.arguments = ctx.PathExpanded(3);
  job.showMode = static_cast<int>(ctx.Integer(4));
  // Names and passwords are taken as they are: folding "\\" as in a path
  // would change a password that holds one.
  job.user = ctx.Expanded(5);
  job.password = ctx.Expanded(6);
  job.domain = ctx.PathExpanded(7);
  job.wait = ctx.Bool(9);
  job.environment = ctx.PathExpanded(10);
  RunResult result = RunInFolder(platform, job.folder, [&] { return platform.RunProgramAs(job, in.bitnessMode); });
  // Parameter 8 is the exit-code target, read after parameter 9 above.
  FinishProgramRun(in, platform, 8, kRunAsCancelTag, ExitCodeOf(result));
}

void RunLightModeSetupCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  // With a wait of 0, only runs that have already ended are restored, and their failures are
  // reported before this run starts.
  for (const std::string& failure : pendingLightModeRuns.Settle(platform, 0)) ctx.ReportFailure(failure);
  std::string setup = ctx.PathExpanded(1);
  std::optional<LightModeFiles> files = PrepareLightMode(platform, setup);
  if (!files) {
    // When preparing fails, the setup never runs and the target receives run_exit::kShellFailed.
    if (!ctx.Raw(2).empty()) ctx.Set(ctx.TargetAsWritten(2), std::to_string(run_exit::kShellFailed));
    return;
  }
  RunJob job;
  job.program = setup;
  job.arguments = ctx.PathExpanded(3);
  job.wait = ctx.Bool(4);
  job.folder = ExtractFileDir(setup);
  RunResult result = RunInFolder(platform, job.folder, [&] { return platform.RunProgram(job, in.bitnessMode); });
  // A setup that still runs keeps its files until it ends.
  if (result.process && !result.process->Ended())
    pendingLightModeRuns.Add(std::move(*files), result.process);
  else if (!RestoreLightMode(platform, *files))
    ctx.ReportFailure(LightModeRestoreFailure(*files));
  // The files are restored or handed on before a cancel can end the script.
  FinishProgramRun(in, platform, 2, kLightModeCancelTag, ExitCodeOf(result));
}

// --- Processes and windows ---------------------------------------------------------------

// The first process of that executable name other than the engine itself.
std::optional<uint32_t> FindOtherProcess(ProcessPlatform& platform, const std::string& name) {
  // Excluding its own id keeps Terminate Process from ending the engine.
  uint32_t own = platform.OwnProcessId();
  for (const ProcessEntry& process : platform.Processes())
    if (process.id != own && EqualsNoCase(ExtractFileName(process.exeName), name)) return process.id;
  return std::nullopt;
}

void CheckProcessCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  std::string name = ctx.Expanded(1);
  bool running = false;
  // Unlike FindOtherProcess, this also counts the engine's own process.
  for (const ProcessEntry& process : platform.Processes())
    running = running || EqualsNoCase(ExtractFileName(process.exeName), name);
  ctx.Set(ctx.TargetAsWritten(2), BoolText(running));
}

void TerminateProcessCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  std::string name = ctx.Expanded(1);
  bool gone = true;
  if (std::optional<uint32_t> id = FindOtherProcess(platform, name))
    gone = platform.EndProcess(*id) && !FindOtherProcess(platform, name);
  if (ctx.Raw(2).empty()) return;
  ctx.Set(ctx.TargetAsWritten(2), BoolText(gone));
}

void TerminateProgramCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  std::string classPart = ctx.PathExpanded(1);
  std::string titlePart = ctx.PathExpanded(2);
  // With both parts empty, nothing is closed; a single empty part matches every window.
  if (classPart.empty() && titlePart.empty()) return;
  for (int round = 0; round < kCloseRounds; ++round) {
    for (const TopWindow& window : platform.TopLevelWindows()) {
      if (!classPart.empty() && window.className.find(classPart) == std::string::npos) continue;
      if (!titlePart.empty() && window.title.find(titlePart) == std::string::npos) continue;
      platform.AskToClose(window.handle);
      // Only the first match per round is asked, so one window can be asked up to ten times, or
      // the next one once the first has closed.
      break;
    }
  }
}

void CheckServiceCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  std::string computer = ctx.Expanded(1);
  std::string service = ctx.Expanded(2);
  // The platform's numeric state is turned into its name by ServiceStateName.
  ctx.Set(ctx.TargetAsWritten(3), ServiceStateName(platform.ServiceState(computer, service)));
}

// --- Scheduled tasks -----------------------------------------------------------------------

std::string TaskName(Interpreter& in, CommandContext& ctx) {
  // The raw name is translated for the current GUID and then expanded.
  return in.Vars().Expand(in.Services().Translate(in.CurrentGuid(), 1, ctx.Raw(1)));
}

void ScheduleTaskCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  TaskParameters p;
  p.name = TaskName(in, ctx);
  p.computer = ctx.PathExpanded(2);
  p.atSystemStart = ctx.PathExpanded(3);
  p.atLogon = ctx.PathExpanded(4);
  p.scheduled = ctx.PathExpanded(5);
  p.days = ctx.PathExpanded(6);
  p.startDate = ctx.PathExpanded(7);
  p.ifConnected = ctx.PathExpanded(8);
  p.interactiveAndLoggedOn = ctx.PathExpanded(9);
  p.program = ctx.PathExpanded(10);
  p.folder = ctx.PathExpanded(11);
  p.arguments = ctx.PathExpanded(12);
  // As for Run Program As, an account and its password are not paths.
  p.account = ctx.Expanded(13);
  p.password = ctx.Expanded(14);
  TaskPlan plan;
  PlanTask(p, platform.Now(), plan);
  // The password is wiped once PlanTask has used it, before the platform schedules the plan.
  WipeSecret(p.password);
  platform.ScheduleTask(plan);
}

void DeleteScheduledTaskCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  std::string name = TaskName(in, ctx);
  platform.DeleteScheduledTask(TaskComputer(ctx.PathExpanded(2)), name);
}

// --- Notification area ------------------------------------------------------------------------

void SystemTrayCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  bool silent = in.GetSession().silent;
  // Only the exact raw text "TRUE" counts, and hiding is told whether the session is silent.
  if (ctx.Raw(1) == "TRUE") platform.HideToTray(!silent);
  if (ctx.Raw(2) == "TRUE" && !silent) platform.ShowTrayIcon();
  if (ctx.Raw(3) == "TRUE") platform.RestoreFromTray();
  if (ctx.Raw(4) == "TRUE") platform.RemoveTrayIcon();
}

}  // namespace

std::string ServiceStateName(int state) {
  static constexpr std::array<const char*, 7> kNames = {"STOPPED",          "STARTING",      "STOPPING", "RUNNING",
                                                        "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
  // States 1 to 7 map in order (4 gives "RUNNING"); anything else is "NOTINSTALLED".
  if (state < 1 || state > static_cast<int>(kNames.size())) return "NOTINSTALLED";
  return kNames[state - 1];
}

std::vector<std::string> SettleLightModeRuns(ProcessPlatform& platform, bool wait) {
  // When wait is true, all pending runs together get at most kLightModeEndWaitMs before their
  // files are put back.
  return pendingLightModeRuns.Settle(platform, wait ? kLightModeEndWaitMs : 0);
}

void RegisterProcessCommands(CommandTable& table, ProcessPlatform& platform) {
  ProcessPlatform* p = &platform;
  // Each handler captures the platform's address, so the platform must outlive the table.
  auto add = [&](const char* name, void (*handler)(Interpreter&, ProcessPlatform&)) {
    table.Add(name, [p, handler](Interpreter& in) { handler(in, *p); });
  };
  add("Run Program", RunProgramCommand);
  add("Run Program As", RunProgramAsCommand);
  add("Run Light Mode Setup", RunLightModeSetupCommand);
  add("Check Process", CheckProcessCommand);
  add("Terminate Process", TerminateProcessCommand);
  add("Terminate Program", TerminateProgramCommand);
  add("Check Service", CheckServiceCommand);
  add("Reboot Computer", RebootComputer);
  // The reboot variants take an extra flag, so they are added directly rather than through add.
  table.Add("Reboot and Resume", [p](Interpreter& in) { RebootAndResume(in, *p, false); });
  table.Add("Reboot and Login", [p](Interpreter& in) { RebootAndResume(in, *p, true); });
  add("Schedule Task", ScheduleTaskCommand);
  add("Delete Scheduled Task", DeleteScheduledTaskCommand);
  add("System Tray", SystemTrayCommand);
}

}  // namespace qm
