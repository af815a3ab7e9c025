/*
 * Runs one installer run on a worker thread while the progress page is shown, then maps the
 * thread's outcome to a RunnerResult. RunWithProgress resets the KUVO_thFinished and
 * KUVO_thCancelled variables, switches the current folder to the progress dialog design's folder,
 * and starts the thread through the progress UI. The thread's Completed sets KUVO_thFinished; the
 * cancel variable is read both during the run through Cancelled and afterwards for the result. The
 * run's progress, boxes, shell pin updates and trace lines come through the thread's RunHost
 * overrides.
 */
#include "msi/msi_thread_win32.h"

#include <windows.h>

#include "script/text.h"
#include "script/trace_log.h"
#include "script/variables.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/messages/installer_message_boxes.h"
#include "win32/handles.h"

namespace qm::msi {

namespace {

ShellUpdateHook shellUpdate;

constexpr std::string_view kRunnerTag = "Windows Installer";

// The current folder for the time of the run: the installer's relative paths
// are those of the progress dialog's design.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) {
    char buffer[MAX_PATH] = {};
    DWORD n = ::GetCurrentDirectoryA(MAX_PATH, buffer);
    // A failing or truncated GetCurrentDirectoryA leaves saved_ empty, and the destructor then
    // restores nothing.
    if (n > 0 && n < MAX_PATH) saved_.assign(buffer, n);
    // An empty folder leaves the current folder as it is.
    if (!folder.empty()) ::SetCurrentDirectoryA(folder.c_str());
  }
  ~CurrentFolder() {
    if (!saved_.empty()) ::SetCurrentDirectoryA(saved_.c_str());
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string saved_;
};

}  // namespace

void SetShellUpdate(ShellUpdateHook hook) { shellUpdate = std::move(hook); }

TMSIThread::TMSIThread(RunParameters parameters, InstallerApi& api, PackageEditor& editor, InstallMachine& machine)
    // No watchdog gives the installer up: it is stopped through its message
    // handler, and a killed installer would leave the machine half changed.
    : TWorkerThread(ui::Watchdog::spoolTimer),
      parameters_(std::move(parameters)),
      api_(api),
      editor_(editor),
      machine_(machine) {}

void TMSIThread::Execute() {
  win32::ComScope com;
  // Without the installer, the outcome is marked failed and RunInstallation is never called.
  if (!api_.Available()) {
    outcome_.failed = true;
    outcome_.message = "Windows Installer is not available on this system";
    return;
  }
  outcome_ = RunInstallation(parameters_, api_, editor_, machine_, *this);
}

void TMSIThread::Completed() {
  // A failure recorded by the worker base fills in only an outcome that has not already failed, so
  // the run's own message wins.
  if (!Failure().empty() && !outcome_.failed) {
    outcome_.failed = true;
    outcome_.message = Failure();
  }
  Variables().SetVariable("KUVO_thFinished", "TRUE", kRunnerTag);
}

void TMSIThread::Report(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t position) {
  TWorkerThread::ReportProgress(text, minimum, maximum, position);
}

// Either a stop request from the worker base or KUVO_thCancelled being "TRUE" cancels the run.
bool TMSIThread::Cancelled() { return StopRequested() || Variables().Get("KUVO_thCancelled") == "TRUE"; }

int TMSIThread::ShowBox(const ui::InstallerBox& box) { return ui::ShowInstallerBox(box, parameters_.caption); }

void TMSIThread::ShellUpdate(bool pin) {
  // Marshalled to the GUI thread; without a hook, nothing happens.
  if (shellUpdate) OnGuiThread([pin] { shellUpdate(pin); });
}

void TMSIThread::TraceLine(std::string_view line) { Trace().Write(line); }

RunnerResult RunWithProgress(Session& session, const std::string& progressDialog, const RunParameters& parameters,
                             InstallerApi& api, PackageEditor& editor, InstallMachine& machine) {
  TVariableManager& vars = Variables();
  CurrentFolder folder(ExtractFileDir(session.supportFolder + progressDialog + ".dfm"));
  vars.SetVariable("KUVO_thFinished", "FALSE", kRunnerTag);
  vars.SetVariable("KUVO_thCancelled", "FALSE", kRunnerTag);
  auto thread = std::make_shared<TMSIThread>(parameters, api, editor, machine);
  // The destructor runs LeaveInstallerProgressMode on every way out, including an exception thrown
  // from RunInstallerProgress.
  struct LeaveMode {
    ~LeaveMode() { ui::LeaveInstallerProgressMode(); }
  } leave;
  ui::RunInstallerProgress(thread);

  RunnerResult r;
  // A thread that never finished, or was abandoned, counts as cancelled (0) whatever its outcome
  // holds.
  if (!thread->Finished() || thread->Abandoned()) {
    r.result = 0;
    r.message = "Setup cancelled";
    return r;
  }
  const RunOutcome& outcome = thread->Outcome();
  // The cancel variable is read again after the run, so a cancel set late still shapes the result.
  r.result = RunResult(vars.Get("KUVO_thCancelled") == "TRUE", outcome);
  r.message = outcome.message;
  r.componentIdsRegenerated = outcome.componentIdsRegenerated;
  return r;
}

}  // namespace qm::msi
