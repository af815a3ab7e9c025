/*
 * Hooks the native engine into the script's command table: each hooked command and Apply Changes
 * run a native handler when NATIVE_ENGINE is TRUE and the earlier handler otherwise. A hooked
 * command becomes a queued operation spooled to the engine that SetNativeEngine installed, run at
 * once or held for Apply Changes when DELAYUNTIL_APPLYCHANGES is TRUE. Module-wide pointers hold
 * the engine, its thread host and the post-success steps, so SetNativeEngine must come before any
 * hooked command. A failure rolls back unless NATIVE_ROLLBACK is FALSE, and a failed hooked
 * command ends the script.
 */
#include "native/native_commands.h"

#include "commands/command_context.h"
#include "native/native_log_set.h"
#include "native/operation_data.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/script_error.h"
#include "script/text.h"

namespace qm::native {

namespace {

// Set by SetNativeEngine and read by every handler here; Engine throws while the engine or the
// host is null.
TNativeEngine* currentEngine = nullptr;
NativeThreadHost* currentHost = nullptr;
ApplyChangesSteps* currentSteps = nullptr;
MediaProvider mediaProvider;

constexpr const char* kSourcesText = "Please locate your original setup sources to continue operation";
constexpr std::string_view kSourcesTag = "Native Engine Source Acquisition";
constexpr std::string_view kApplyTag = "Apply Changes Action";
constexpr std::string_view kForeignTag = "Native Foreign Log Processor";
constexpr std::string_view kRollbackTag = "Native Rollback";
constexpr const char* kSetupCancelled = "Setup cancelled";

// The commands that become operations, each with the kind it runs as. A name
// no kind matches ("Advertised Shortcut") passes the spooler and changes nothing.
constexpr std::string_view kHookedCommands[] = {
    "Install Files",   "Install Assembly", "Install Service", "Install ODBC Driver", "Write Registry",
    "Create Folder",   "Create Shortcut",  "Advertised Shortcut", "Create File Type", "Control Service",
    "Delete Files",    "Set Environment",  "Edit INI File",   "Create ODBC DSN",     "Copy/Move Local Files",
};

// Only TRUE, in any letter case, turns the engine on or delays operations; rollback is allowed for
// any value but FALSE, unset included.
bool NativeEngineOn(Interpreter& in) { return EqualsNoCase(in.Vars().Get("NATIVE_ENGINE"), "TRUE"); }
bool Delayed(Interpreter& in) { return EqualsNoCase(in.Vars().Get("DELAYUNTIL_APPLYCHANGES"), "TRUE"); }
bool RollbackAllowed(Interpreter& in) { return !EqualsNoCase(in.Vars().Get("NATIVE_ROLLBACK"), "FALSE"); }

TNativeEngine& Engine() {
  if (!currentEngine || !currentHost) throw ScriptError("The native engine is not available in this build.");
  return *currentEngine;
}

// Queues a bare mode operation, with no data, at the current script index and runs it at once
// rather than delaying it.
bool SpoolMode(Interpreter& in, const std::string& mode) {
  QueuedOperation op{mode, in.CurrentIndex(), {}, in.bitnessMode};
  return Spool(Engine(), *currentHost, mode, op, false);
}

// A rollback that could not undo everything: the script learns it through
// LASTERROR, whatever else it is told.
void NoteIncompleteRollback(Interpreter& in, const std::string& message) {
  in.Vars().SetVariable("LASTERROR", message, kRollbackTag);
}

// Rolls back after a failed native run. The failure's cause stays the engine's,
// unless the rollback left changes undone: then the run failed, and its message
// says so after the failure's own.
void RollBackAfterFailure(Interpreter& in) {
  TNativeEngine& engine = Engine();
  if (!RollbackAllowed(in)) return;
  // The rollback's own run overwrites these fields, so the failure's cause, message and result are
  // saved and put back.
  StopCause cause = engine.stopCause;
  std::string message = engine.message;
  int result = engine.runResult;
  SpoolMode(in, "ROLLBACK");
  bool incomplete = engine.runResult == -1;
  std::string rollback = engine.message;
  engine.stopCause = cause;
  engine.message = message;
  engine.runResult = result;
  if (!incomplete) return;
  engine.stopCause = StopCause::Failure;
  engine.runResult = -1;
  // A failure "Copy failed" and a rollback text "Undo incomplete" give "Copy failed\r\rUndo
  // incomplete"; an empty failure message leaves the rollback's alone.
  engine.message = message.empty() ? rollback : message + "\r\r" + rollback;
  NoteIncompleteRollback(in, engine.message);
}

void HookedCommand(Interpreter& in, const std::string& kind) {
  if (NativeCommandHook(in, kind)) return;
  // The script ends as at its normal end; whoever started the setup must not
  // read that as success.
  in.EndRun();
  // An exit code the script already set is kept; otherwise 1602 for a user cancel and 1603 for any
  // other stop.
  if (in.GetSession().exitCode == 0) in.SetExitCode(NativeFailureExitCode(Engine()));
}

// Item 2 names the result variable, items 3 and 4 ask for install and uninstall. Results: 1
// complete, 2 reboot, 0 cancel, anything else error.
void ApplyChangesNative(Interpreter& in) {
  TNativeEngine& engine = Engine();
  CommandContext ctx(in);
  TVariableManager& vars = in.Vars();
  std::string resultVariable = ctx.TargetStripped(2);
  bool install = ctx.Bool(3), uninstall = ctx.Bool(4);
  bool delayed = Delayed(in);
  auto setResult = [&](const char* text) {
    if (!resultVariable.empty()) vars.SetVariable(resultVariable, text, kApplyTag);
  };

  // Sources are located here only for a delayed install; otherwise each catalog command locates
  // them as it runs.
  if (delayed && install && !LocateSetupSources(in, engine)) {
    setResult("CANCEL");
    return;
  }
  std::string logging = vars.Get("NATIVE_LOGGING");
  // NATIVE_LOGGING set to anything but FALSE during an uninstall marks foreign logs: UNPIN is
  // skipped and those logs are removed after success.
  bool foreign = uninstall && !logging.empty() && !EqualsNoCase(logging, "FALSE");
  if (!foreign) SpoolMode(in, "UNPIN");

  int result = 1;
  std::string message;
  engine.restart = false;
  if (uninstall) {
    result = SpoolMode(in, "UNINSTALL") ? engine.runResult : 0;
    message = engine.message;
  }
  // The delayed install runs only when no uninstall was asked or it completed.
  if (install && delayed && result == 1) {
    bool ok = SpoolMode(in, "DELAYEDINSTALL");
    // A failed spool counts as a cancel unless the rollback set runResult to -1.
    if (!ok || engine.runResult != 1) RollBackAfterFailure(in);
    // A rollback that left changes undone makes even a cancel a failure.
    result = ok || engine.runResult == -1 ? engine.runResult : 0;
    message = engine.message;
  }
  if (message.empty() && result == 0) message = kSetupCancelled;
  if (result == 1 && engine.restart) result = 2;
  if (!message.empty()) vars.SetVariable("LASTERROR", message, kApplyTag);
  switch (result) {
    case 1:
      setResult("COMPLETE");
      break;
    case 2:
      setResult("REBOOT");
      vars.SetVariable("REBOOTCOMPUTER", "TRUE", kApplyTag);
      break;
    case 0:
      setResult("CANCEL");
      break;
    default:
      setResult("ERROR");
      break;
  }
  // These three are read before the logs are removed and defined again afterwards under the
  // foreign tag, whatever the result.
  std::string error = vars.Get("NATIVE_ERROR"), overwrite = vars.Get("NATIVE_OVERWRITE"),
              older = vars.Get("NATIVE_OVERWRITE_OLDER");
  if (foreign && (result == 1 || result == 2)) RemoveForeignLogs(engine);
  vars.DefineVariable("NATIVE_ERROR", error, kForeignTag);
  vars.DefineVariable("NATIVE_OVERWRITE", overwrite, kForeignTag);
  vars.DefineVariable("NATIVE_OVERWRITE_OLDER", older, kForeignTag);
  // The post-success steps run only on complete or reboot, and only when steps were given.
  if ((result == 1 || result == 2) && currentSteps) currentSteps->AfterSuccess(in, install, uninstall, result);
}

// Runs the native handler when the native engine is on, else the one the table
// held before.
void Wrap(CommandTable& table, const std::string& name, CommandHandler native) {
  // The earlier handler is captured by value, or CommandNotAvailable when there was none; wrapping
  // one name twice nests the handlers.
  const CommandHandler* before = table.Find(name);
  CommandHandler otherwise = before ? *before : CommandHandler(CommandNotAvailable);
  table.Add(name, [native = std::move(native), otherwise = std::move(otherwise)](Interpreter& in) {
    if (NativeEngineOn(in))
      native(in);
    else
      otherwise(in);
  });
}

}  // namespace

// Null pointers are accepted: hooked commands then throw through Engine, while RollBackIfAllowed
// does nothing.
void SetNativeEngine(TNativeEngine* engine, NativeThreadHost* host, ApplyChangesSteps* steps) {
  currentEngine = engine;
  currentHost = host;
  currentSteps = steps;
}

TNativeEngine* CurrentNativeEngine() { return currentEngine; }

ApplyChangesSteps* CurrentApplyChangesSteps() { return currentSteps; }

void SetMediaProvider(MediaProvider provider) { mediaProvider = std::move(provider); }

int NativeFailureExitCode(const TNativeEngine& engine) {
  return engine.stopCause == StopCause::UserCancel ? 1602 : 1603;
}

// Answers true when the data folder already holds a file named by the product code, outside
// maintenance, or for layout 2. Otherwise it asks for folders until one holds that file, itself or
// in its data subfolder; a silent run or a refused dialog sets LASTERROR and a failure cause.
bool LocateSetupSources(Interpreter& in, TNativeEngine& engine) {
  TVariableManager& vars = in.Vars();
  NativeMachine& machine = engine.machine;
  std::string product = vars.Get("PRODUCTCODE");
  if (machine.FileExists(WithTrailingBackslash(engine.DataFolder()) + product)) return true;
  if (!IsTrue(vars.Get("MAINTENANCE")) || in.Script().layout == 2) return true;
  while (!engine.surroundings.Silent()) {
    std::optional<std::string> chosen = engine.user.BrowseForFolder(kSourcesText);
    if (!chosen) break;
    std::string folder = WithTrailingBackslash(*chosen);
    // A chosen "D:\Setup" is tried as "D:\Setup\" and then as "D:\Setup\data\".
    for (const std::string& candidate : {folder, folder + "data\\"}) {
      if (!machine.FileExists(candidate + product)) continue;
      engine.SetDataFolder(candidate);
      return true;
    }
  }
  vars.SetVariable("LASTERROR", kSourcesMissing, kSourcesTag);
  engine.stopCause = StopCause::Failure;
  return false;
}

// Catalog commands first get their media from the provider, if one is set; a refusal is a failure
// and is rolled back.
bool NativeCommandHook(Interpreter& in, const std::string& kind) {
  TNativeEngine& engine = Engine();
  bool delay = Delayed(in);
  if (IsCatalogKind(kind)) {
    std::string media = in.Script().SourceFolder(in.CurrentIndex());
    if (!media.empty() && mediaProvider && !mediaProvider(in, media)) {
      engine.stopCause = StopCause::Failure;
      RollBackAfterFailure(in);
      return false;
    }
  }
  if (!delay && IsCatalogKind(kind) && !LocateSetupSources(in, engine)) return false;
  QueuedOperation op{kind, in.CurrentIndex(), BuildOperationData(in, kind), in.bitnessMode};
  bool ok = Spool(engine, *currentHost, kind, op, delay);
  if (ok && !delay && engine.runResult == -1) {
    // A run that failed outright is not passed over: the script learns why and
    // ends, as after a cancel.
    in.Vars().SetVariable("LASTERROR", engine.message, kApplyTag);
    engine.stopCause = StopCause::Failure;
    ok = false;
  }
  // Every failure here rolls back, and that rollback is itself skipped when NATIVE_ROLLBACK is
  // FALSE.
  if (!ok) RollBackAfterFailure(in);
  return ok;
}

void RollBackIfAllowed(Interpreter& in) {
  // Does nothing without an engine, with the native engine off, or with rollback refused.
  if (!currentEngine || !currentHost || !NativeEngineOn(in) || !RollbackAllowed(in)) return;
  SpoolMode(in, "ROLLBACK");
  if (currentEngine->runResult == -1) NoteIncompleteRollback(in, currentEngine->message);
}

void RemoveForeignLogs(TNativeEngine& engine) {
  std::string logging = engine.vars.Get("NATIVE_LOGGING");
  std::string folder = ExtractFileDir(logging);
  std::string oldFolder = ExtractFileDir(WithTrailingBackslash(engine.vars.Get("NATIVE_OLDLOG")));
  // Only the older revision's own folder goes whole: never a drive's root, and
  // never a folder the logs do not name.
  std::string name = ExtractFileName(WithoutTrailingBackslash(folder));
  if (!folder.empty() && EqualsNoCase(folder, oldFolder) && !name.empty() && name.find(':') == std::string::npos) {
    engine.machine.DeleteTree(folder, 3);
    return;
  }
  // Otherwise only the files named by the log path plus each suffix in kNativeLogSuffixes are
  // erased.
  for (std::string_view suffix : kNativeLogSuffixes) engine.machine.EraseFile(logging + std::string(suffix));
}

void RegisterNativeCommands(CommandTable& table) {
  for (std::string_view name : kHookedCommands) {
    std::string kind(name);
    Wrap(table, kind, [kind](Interpreter& in) { HookedCommand(in, kind); });
  }
  // Advertising needs Windows Installer: with the native engine it does nothing.
  Wrap(table, "Advertised File Type", [](Interpreter&) {});
  Wrap(table, "Apply Changes", ApplyChangesNative);
}

}  // namespace qm::native
