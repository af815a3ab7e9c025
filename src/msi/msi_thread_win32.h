// The install thread over the worker base: TMSIThread performs one installer
// run (install_run.h) on its own thread; the runner starts it from the progress
// page the script shows, waits for it one window message at a time and turns
// its outcome into the runner's result.
#pragma once

#include <functional>
#include <string>

#include "msi/install_run.h"
#include "msi/msi_commands.h"
#include "script/session.h"
#include "ui/workers/worker_thread.h"

namespace qm::msi {

// The shell's pin update on the GUI thread (true: pin, false: unpin); none
// until the shell integration provides one.
using ShellUpdateHook = std::function<void(bool pin)>;
void SetShellUpdate(ShellUpdateHook hook);

class TMSIThread : public ui::TWorkerThread, private RunHost {
 public:
  TMSIThread(RunParameters parameters, InstallerApi& api, PackageEditor& editor, InstallMachine& machine);
  // Read once the thread finished.
  const RunOutcome& Outcome() const { return outcome_; }

 protected:
  void Execute() override;
  // KUVO_thFinished is set to "TRUE" on the GUI thread: the progress page ends.
  void Completed() override;

 private:
  void Report(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t position) override;
  bool Cancelled() override;
  int ShowBox(const ui::InstallerBox& box) override;
  void ShellUpdate(bool pin) override;
  void TraceLine(std::string_view line) override;

  RunParameters parameters_;
  InstallerApi& api_;
  PackageEditor& editor_;
  InstallMachine& machine_;
  RunOutcome outcome_;
};

// The runner: from the folder of the progress dialog's design, with the
// progress page driving the thread (or, silent, waiting for it).
RunnerResult RunWithProgress(Session& session, const std::string& progressDialog, const RunParameters& parameters,
                             InstallerApi& api, PackageEditor& editor, InstallMachine& machine);

}  // namespace qm::msi
