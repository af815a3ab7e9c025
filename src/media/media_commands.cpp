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
constexpr uint32_t kCancelledCode = 1004;

void WebMediaBlockCommand(Interpreter& in, MediaRun& run) {
  CommandContext cmd(in);
  WebMediaBlock block =
      MakeWebMediaBlock(in.Script(), cmd.Raw(1), cmd.Expanded(2), WithTrailingBackslash(in.Vars().Get("DATADIR")));
  Wipe(run.block.password);
  run.block = std::move(block);
}

// Any archive, into any folder, on the worker TDirectExtractMedia. Failures are
// reported only through the result variable; the script goes on.
void Extract7ZipArchive(Interpreter& in, MediaServices& services) {
  CommandContext cmd(in);
  std::string archive = cmd.PathExpanded(1);
  std::string destination = cmd.PathExpanded(2);
  std::string password = cmd.Expanded(4);
  bool answerFlag = cmd.Bool(5), libraryFlag = cmd.Bool(6);

  ArchiveOutcome outcome;
  ArchiveProgress progress;
  WorkerJob job{"tdemTimer", [&](WorkerControl& control) {
                  services.files.ForceFolder(destination);
                  progress = [&](const std::string& fileName, uint64_t done, uint64_t total) {
                    int percent = ExtractionPercent(done, total);
                    control.ReportProgress(ExtractionProgressText(fileName, percent), 0, 100, percent);
                    return !control.StopRequested();
                  };
                  outcome = services.archives.Extract(archive, password, destination, progress, answerFlag,
                                                      libraryFlag);
                }};
  services.prompts.SetProgressDisplay(true);
  WorkerOutcome ran = services.workers.Run(job, in.bitnessMode, in.GetSession().silent);
  Wipe(password);
  if (!ran.finished || !ran.failure.empty()) {
    outcome.ok = false;
    outcome.code = ran.finished ? outcome.code : kCancelledCode;
    outcome.errorText = ran.failure.empty() ? "#" + std::to_string(kCancelledCode) : ran.failure;
  }
  ConcludeCancel(in, services.workers, kExtractCancelTag);
  services.prompts.SetProgressDisplay(false);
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
  context.cacheBase = [services](bool allUsers) { return services->CacheBase(allUsers); };
  context.downloadTimeout = session.downloadTimeout;
  return context;
}

bool ProvideCommandMedia(Interpreter& in, MediaRun& run, MediaServices& services, const std::string& mediaFolder) {
  TVariableManager& vars = in.Vars();
  if (in.Script().layout != 2 || mediaFolder.empty() || IsTrue(vars.Get("ABORTEDONERROR"))) return true;
  MediaContext context = ContextOf(in);
  std::optional<std::string> error = Provision(context, run, services, mediaFolder);
  if (!error) return true;
  if (!in.GetSession().silent) services.prompts.ShowError(MessageCaption(in.GetSession()), *error);
  if (IsTrue(vars.Get("ABORTONERROR"))) return false;
  vars.SetVariable("ABORTEDONERROR", "TRUE", kAbortTag);
  return true;
}

CommandMediaProvider RegisterMediaCommands(CommandTable& table, MediaServices& services) {
  auto run = std::make_shared<MediaRun>();
  table.Add("Web Media Block", [run](Interpreter& in) { WebMediaBlockCommand(in, *run); });
  table.Add("Extract 7Zip Archive", [&services](Interpreter& in) { Extract7ZipArchive(in, services); });
  return [run, &services](Interpreter& in, const std::string& mediaFolder) {
    return ProvideCommandMedia(in, *run, services, mediaFolder);
  };
}

}  // namespace qm::media
