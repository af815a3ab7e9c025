/*
 * Registers the "Web Media Block" and "Extract 7Zip Archive" commands in a command table and
 * returns the provider that install commands call for their media. The block command and the
 * provider capture one shared MediaRun, so the block a script sets is the one that provisioning
 * later reads. Extraction runs the archive library on a worker that reports progress and can be
 * stopped, and it reports back only through a script variable. ProvideCommandMedia builds a
 * MediaContext with ContextOf, hands it to Provision, and turns a failure into an error box
 * followed by a false answer or the ABORTEDONERROR flag.
 */
#include "media/media_commands.h"

#include <memory>

#include "commands/command_context.h"
#include "commands/worker_port.h"
#include "media/archive_access.h"
#include "media/media_files.h"
#include "script/interpreter.h"
#include "script/text.h"

namespace qm::media {

namespace {

constexpr std::string_view kAbortTag = "Weblock Abort";
constexpr std::string_view kExtractCancelTag = "Cancel at Extract-7Zip Time";
// Code that a cancelled or abandoned extraction leaves in the result variable, as the text
// "#1004".
constexpr uint32_t kCancelledCode = 1004;

void WebMediaBlockCommand(Interpreter& in, MediaRun& run) {
  CommandContext cmd(in);
  WebMediaBlock block =
      MakeWebMediaBlock(in.Script(), cmd.Raw(1), cmd.Expanded(2), WithTrailingBackslash(in.Vars().Get("DATADIR")));
  // The new block is built before anything is touched, so a throw while building it leaves the old
  // block whole; the old password text is wiped before the move replaces it.
  Wipe(run.block.password);
  run.block = std::move(block);
}

// Any archive, into any folder, on the worker TDirectExtractMedia. Failures are
// reported only through the result variable; the script goes on.
void Extract7ZipArchive(Interpreter& in, MediaServices& services) {
  CommandContext cmd(in);
  // What the worker works on is its own: a worker its watchdog gave up may run
  // on after the command has ended.
  struct Job {
    std::string archive, destination, password;
    bool answerFlag = false, libraryFlag = false;
    ArchiveOutcome outcome;
  };
  // The worker's lambda holds its own copy of this pointer, so the Job lives as long as the
  // worker, even after this function has returned.
  auto job = std::make_shared<Job>();
  job->archive = cmd.PathExpanded(1);
  job->destination = cmd.PathExpanded(2);
  job->password = cmd.Expanded(4);
  job->answerFlag = cmd.Bool(5);
  job->libraryFlag = cmd.Bool(6);
  WorkerJob work{"tdemTimer", [job, &files = services.files, &archives = services.archives](WorkerControl& control) {
                   files.ForceFolder(job->destination);
                   // Called by the archive library for each step; its answer turns false once a
                   // stop is requested.
                   ArchiveProgress progress = [&](const std::string& fileName, uint64_t done, uint64_t total) {
                     int percent = ExtractionPercent(done, total);
                     control.ReportProgress(ExtractionProgressText(fileName, percent), 0, 100, percent);
                     return !control.StopRequested();
                   };
                   job->outcome = archives.Extract(job->archive, job->password, job->destination, progress,
                                                   job->answerFlag, job->libraryFlag);
                 }};
  services.prompts.SetProgressDisplay(true);
  WorkerOutcome ran = services.workers.Run(work, in.bitnessMode, in.GetSession().silent);
  ArchiveOutcome outcome;
  // The worker did not finish, so job->outcome is not read; the worker may still be writing it.
  if (!ran.finished) {
    outcome = {false, "#" + std::to_string(kCancelledCode), kCancelledCode};
  } else {
    Wipe(job->password);
    outcome = job->outcome;
    // A failure reported by the worker run replaces the archive's own outcome and carries code 0.
    if (!ran.failure.empty()) outcome = {false, ran.failure, 0};
  }
  ConcludeCancel(in, services.workers, kExtractCancelTag);
  services.prompts.SetProgressDisplay(false);
  // An empty variable name means nothing is reported; otherwise it receives "SUCCESS" or the error
  // text, for example "#1004" after a cancel.
  std::string result = cmd.TargetStripped(3);
  if (!result.empty()) cmd.Set(result, outcome.ok ? "SUCCESS" : outcome.errorText);
}

}  // namespace

MediaContext ContextOf(Interpreter& in) {
  MediaContext context(in.Vars(), in.Script());
  Session& session = in.GetSession();
  context.silent = session.silent;
  context.bitnessMode = in.bitnessMode;
  context.sourceDataFolder = session.dataFolder;
  RunServices* services = &in.Services();
  // The lambda captures a pointer to the run's services, not the interpreter, so it stays usable
  // as long as those services exist.
  context.cacheBase = [services](bool allUsers) { return services->CacheBase(allUsers); };
  context.downloadTimeout = session.downloadTimeout;
  return context;
}

bool ProvideCommandMedia(Interpreter& in, MediaRun& run, MediaServices& services, const std::string& mediaFolder) {
  TVariableManager& vars = in.Vars();
  // True here means the command goes on without provisioning. Once a failure has been passed over,
  // ABORTEDONERROR keeps every later command from trying again.
  if (in.Script().layout != 2 || mediaFolder.empty() || IsTrue(vars.Get("ABORTEDONERROR"))) return true;
  MediaContext context = ContextOf(in);
  std::optional<std::string> error = Provision(context, run, services, mediaFolder);
  if (!error) return true;
  if (!in.GetSession().silent) services.prompts.ShowError(MessageCaption(in.GetSession()), *error);
  // Only the caller ends the script; this function just answers false.
  if (IsTrue(vars.Get("ABORTONERROR"))) return false;
  vars.SetVariable("ABORTEDONERROR", "TRUE", kAbortTag);
  return true;
}

CommandMediaProvider RegisterMediaCommands(CommandTable& table, MediaServices& services) {
  // Shared by the block command and the returned provider, so both see the same block for the
  // whole life of the table.
  auto run = std::make_shared<MediaRun>();
  table.Add("Web Media Block", [run](Interpreter& in) { WebMediaBlockCommand(in, *run); });
  // Services are captured by reference, which is why they must outlive the table.
  table.Add("Extract 7Zip Archive", [&services](Interpreter& in) { Extract7ZipArchive(in, services); });
  return [run, &services](Interpreter& in, const std::string& mediaFolder) {
    return ProvideCommandMedia(in, *run, services, mediaFolder);
  };
}

}  // namespace qm::media
