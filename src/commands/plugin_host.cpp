/*
 * Finds a plug-in command's library and runs the plug-in through the platform with a snapshot of
 * every variable. After a cancel has been handled, the reply either replaces all variables, leaves
 * them as they were, or, when ABORTONERROR is true, ends the script with an error.
 */
#include "commands/plugin_host.h"

#include "commands/cancel_protocol.h"
#include "commands/command_context.h"
#include "script/script_error.h"
#include "texts/bootstrap_texts.h"

namespace qm {

namespace {

constexpr const char* kNotLoadedText =
    "Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins are "
    "installed.\r\rAction skipped";
constexpr int kGeneralFailureText = 19;  // "General setup failure"
constexpr std::string_view kCancelTag = "Cancel at Plug-In Time";

// Whether a relative path stays below the folder it is joined to.
bool StaysInside(std::string_view path) {
  // A leading backslash roots the path, and a colon names a drive or a stream.
  if (path.empty() || path.front() == '\\' || path.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // Using <= also visits the empty part after a trailing backslash, which passes.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    // "a\\..\\b" is visited as "a", "..", "b".
    std::string_view part = path.substr(start, end - start);
    // Windows drops trailing dots and blanks from a name, so "..." and ". ." are
    // ".." too once they reach the file system.
    if (!part.empty() && part.find_first_not_of(". ") == std::string_view::npos && part.find('.') != part.npos &&
        part != ".")
      return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> PluginLibraryPath(const std::string& supportFolder, const std::string& mediaFolder,
                                             std::string_view path) {
  // Without a media folder, only the file name is kept: "x\\y.dll" becomes the support folder plus
  // "y.dll".
  if (mediaFolder.empty()) return WithTrailingBackslash(supportFolder) + ExtractFileName(path);
  // Slashes are turned into backslashes before the check, so "../x" is caught as well.
  std::string relative = ReplaceAll(path, "/", "\\");
  if (!StaysInside(relative)) return std::nullopt;
  return WithTrailingBackslash(mediaFolder) + relative;
}

void RunPluginCommand(Interpreter& in, ProcessPlatform& platform) {
  CommandContext ctx(in);
  TVariableManager& vars = in.Vars();
  const bool silent = in.GetSession().silent;
  auto notLoaded = [&] {
    if (!silent) platform.ShowError(MessageCaption(in.GetSession()), kNotLoadedText);
  };

  const CompiledScript& script = in.Script();
  // Only layout 2 has media folders, and each one is taken below DATADIR.
  std::string media = script.layout == 2 ? script.SourceFolder(in.CurrentIndex()) : std::string();
  if (!media.empty()) media = WithTrailingBackslash(vars.Get("DATADIR")) + media;
  std::optional<std::string> library = PluginLibraryPath(in.GetSession().supportFolder, media, ctx.Raw(2));
  // A missing library shows the message unless the session is silent, and no variable changes.
  if (!library || !platform.FileExists(*library)) return notLoaded();

  PluginCall call;
  call.library = *library;
  call.state = vars.Snapshot();
  call.parameters = ctx.Raw(1);
  call.bitnessMode = in.bitnessMode;
  PluginReply reply = platform.CallPlugin(call);

  auto showError = [&](const std::string& text) { platform.ShowError(MessageCaption(in.GetSession()), text); };
  // A cancel is dealt with before the reply is looked at.
  if (FinishCancellableWait(in, kCancelTag, showError) == AfterCancel::ScriptEnds) return;
  // A plug-in the watchdog gave up on leaves every variable as it was.
  if (reply.abandoned) return;
  if (reply.kind == PluginReply::Kind::NotLoaded) return notLoaded();
  std::string result = PluginResultState(reply, call.state);
  // An empty result counts as a failure, and the variables stay unchanged unless ABORTONERROR ends
  // the script.
  if (result.empty()) {
    if (IsTrue(vars.Get("ABORTONERROR"))) throw ScriptError(BootstrapText(kGeneralFailureText));
    return;
  }
  // Every variable is replaced by the plug-in's state text.
  vars.Restore(result);
}

}  // namespace qm
