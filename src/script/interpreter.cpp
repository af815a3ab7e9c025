/*
 * Drives one run of a compiled script. StartRun compiles, seeds the engine and predefined
 * variables, bootstraps the product state and picks a language; Run then loops LoopHead, Fetch and
 * Dispatch until the commands run out or a handler ends the run. LoopHead recomputes derived
 * variables only when the clock second, the watched-variable generation or the machine epoch
 * moved, then applies pending block skips. Fetch moves next_ past disabled and Ignore commands
 * into current_, which Param, CurrentGuid and error reports read, and handlers steer by writing
 * next_ and the skip flags.
 */
#include "script/interpreter.h"


#include "script/compile_pass.h"
#include "script/resume_entry.h"
#include "script/script_error.h"
#include "script/trace_log.h"
#include "script/whole_file.h"
#include "texts/bootstrap_texts.h"


namespace qm {

namespace {

constexpr uint32_t kPumpInterval = 314;  // ms between message pumps at the loop head
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The text between the first pair of double quotes, or the whole text without them.
std::string FirstQuoted(const std::string& text) {
  // Examples: "\"C:\\A\\b.exe\" /x" gives C:\A\b.exe; an unclosed quote gives everything after it;
  // text without a quote comes back unchanged.
  size_t open = text.find('"');
  if (open == std::string::npos) return text;
  size_t close = text.find('"', open + 1);
  return close == std::string::npos ? text.substr(open + 1) : text.substr(open + 1, close - open - 1);
}

}  // namespace

// Each VariableInputs watches the variables that one loop-head value depends on; each KeptVariable
// holds one engine-kept variable, ABORT under rule Set and the rest under Define.
Interpreter::Interpreter(const CompiledScript& script, TVariableManager& variables, Session& session,
                         EngineHost& host, RunServices& services, CommandTable commands)
    : script_(script),
      vars_(variables),
      session_(session),
      host_(host),
      services_(services),
      commands_(std::move(commands)),
      loggedInput_(variables, {"LOGGED"}),
      silentInput_(variables, {"SILENT"}),
      titleInput_(variables, {"TITLE"}),
      logoInput_(variables, {"KUVOLOGO"}),
      overrideInput_(variables, {"OVERRIDECACHE"}),
      languageInput_(variables, {"LANGUAGE"}),
      cacheInputs_(variables, {"ALLUSERS", "OVERRIDECACHE", "PRODUCTCODE", "REVISIONCODE", "TITLE"}),
      cancelInputs_(variables, {"KUVO_IsCancelled"}),
      progressInputs_(variables, {"PROGRESSTEXT", "PROGRESS"}),
      date_(variables, "DATE"),
      time_(variables, "TIME"),
      uninstallLink_(variables, "UNINSTALLLINK"),
      engineCache_(variables, "ENGINECACHE"),
      abort_(variables, "ABORT", KeptVariable::Rule::Set) {}

const Interpreter::ResolvedName& Interpreter::Resolve(uint32_t id) {
  // Distinct command-name ids are resolved lazily and in order: asking for id 5 first fills
  // entries 0 to 5, so an entry's index always equals its id.
  while (resolved_.size() <= id) {
    const std::string& name = script_.commandNames.Distinct(static_cast<uint32_t>(resolved_.size()));
    ResolvedName r;
    r.plugin = script_.IsPluginCommand(name);
    r.handler = commands_.Find(name);
    // Plugin names never get the variables-only flag, so Dispatch always treats them as touching
    // the machine.
    r.variablesOnly = !r.plugin && commands_.EffectOf(name) == CommandEffect::VariablesOnly;
    r.ignore = name == "Ignore";
    resolved_.push_back(r);
  }
  return resolved_[id];
}

const std::string& Interpreter::CurrentGuid() const {
  // Caches the GUID of the last command asked for; the cache follows current_, so each fetched
  // command reads its GUID from the script at most once.
  if (currentGuidIndex_ != current_) {
    currentGuid_.assign(script_.CommandGuid(current_));
    currentGuidIndex_ = current_;
  }
  return currentGuid_;
}

std::string Interpreter::Param(size_t k) const {
  std::string text = script_.CommandParameter(current_, k);
  // "#NAME#" takes the value the project gave NAME at build time.
  if (script_.compilerVariables.empty() || text.find('#') == std::string::npos) return text;
  return script_.ExpandCompilerVariables(text);
}

void Interpreter::Pump() {
  host_.PumpMessages();
  // Any pump, including those made during long block scans, restarts the loop head's pump
  // interval.
  lastPump_ = host_.TickCount();
}

Interpreter::Outcome Interpreter::Run() {
  // CompileFailed and Stop return before EndOfRun, so no clean-up or single-instance release runs
  // for them; a cancelled language choice still ends through EndOfRun.
  switch (StartRun()) {
    case Start::CompileFailed:
      return Outcome::CompileFailed;
    case Start::Stop:
      return Outcome::SingleInstanceStop;
    case Start::LanguageCancelled:
      EndOfRun();
      return Outcome::Ended;
    case Start::Run:
      break;
  }
  std::string failure;
  try {
    while (!ended_) {
      LoopHead();
      if (!Fetch()) break;
      Dispatch();
    }
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Unknown failure";
  }
  if (!failure.empty()) ReportRunTimeError(failure);
  EndOfRun();
  return Outcome::Ended;
}

// ---------------------------------------------------------------------------
// Start of a run

Interpreter::Start Interpreter::StartRun() {
  Trace().Write("    <Variables>");
  // Per-run state is reset, so every run starts from the script's own product code, revision code
  // and title.
  loopStack_.clear();
  forEach_.clear();
  labels_.clear();
  persistedVariables.clear();
  bitnessMode = "Win32";
  session_.cacheWritten = session_.cacheRemoved = false;
  productCode_ = script_.productCode;
  revisionCode_ = script_.revisionCode;
  title_ = script_.title;
  Trace().Write("    </Variables>");

  Trace().Write("    <CompileScript>");
  CompileResult compiled = CompileScript(script_, vars_);
  // -1 means success; a non-negative result within the command list names the failing command,
  // whose source file and line (SourceLine plus one) are appended.
  if (compiled.result != -1) {
    if (!session_.silent) {
      std::string text = compiled.message;
      if (compiled.result >= 0 && static_cast<size_t>(compiled.result) < script_.CommandCount()) {
        size_t index = static_cast<size_t>(compiled.result);
        text += "\r\n\r\nSource File: " + script_.SourceFile(index) +
                "\r\nLine Number: " + std::to_string(script_.SourceLine(index) + 1);
      }
      host_.ShowError(MessageCaption(session_), text);
    }
    // Exit code 314 marks a compilation failure; silent mode suppresses only the message, not the
    // code.
    session_.exitCode = 314;
    return Start::CompileFailed;
  }
  Trace().Write("    </CompileScript>");

  // The store is emptied after compiling, so the run starts with only the thread-state values put
  // here and the definitions that follow.
  vars_.Clear();
  std::string tick = std::to_string(host_.TickCount());
  vars_.Put("KUVO_thProgress", "0");
  vars_.Put("KUVO_thMax", "100");
  vars_.Put("KUVO_thMin", "0");
  vars_.Put("KUVO_thProgressText", "");
  vars_.Put("KUVO_thFinished", "FALSE");
  vars_.Put("KUVO_thCancelled", "FALSE");
  vars_.Put("KUVO_IsCancelled", "FALSE");
  vars_.Put("KUVO_LastDelegateTick", tick);
  vars_.Put("KUVO_LastActiveTick", tick);

  bool administrator = host_.IsAdministrator();
  // Defined before Bootstrap, which reads ALLUSERS to pick the cache folder; outside maintenance
  // Bootstrap defines these three again from the defaults it computes.
  vars_.DefineVariable("TARGETDIR", defaultTarget_, tag::kPreInitialization);
  vars_.DefineVariable("STARTMENU", script_.title, tag::kPreInitialization);
  vars_.DefineVariable("ALLUSERS", BoolText(administrator), tag::kPreInitialization);

  Trace().Write("    <BootStrap>");
  Bootstrap();
  Trace().Write("    </BootStrap>");

  // Labels come from every command, disabled ones included, as pairs in one flat list: the
  // upper-cased name, then the command index as text. GoTo Label takes the first matching pair, so
  // a duplicated name resolves to its earliest position.
  for (size_t i = 0; i < script_.CommandCount(); ++i) {
    if (script_.CommandName(i) != "Label") continue;
    labels_.push_back(ToUpper(script_.CommandParameter(i, 1)));
    labels_.push_back(std::to_string(i));
  }

  if (script_.CompilerFlag("SINGLEINSTANCE")) {
    // The mark's path ends in the REVISIONCODE value, so only runs of the same revision contend
    // for it.
    singleInstanceMarker_ = session_.tempFolder + vars_.Get("REVISIONCODE") + ".zyr";
    if (!host_.AcquireInstance(singleInstanceMarker_)) {
      // Clearing the path keeps this run from releasing a mark it did not acquire.
      singleInstanceMarker_.clear();
      session_.singleInstanceStop = true;
      return Start::Stop;
    }
  }

  Trace().Write("    <kuvo>");
  services_.DefinePredefinedComponent();
  SetInitializationVariables();

  // The patch is looked for as the support folder plus the program's base name with ".msp".
  std::string patch = session_.supportFolder + session_.baseName + ".msp";
  if (host_.FileExists(patch)) {
    // A patch maintains the installed product: read that product's data through the
    // revision code of the folder its uninstall entry points into.
    std::string key = kUninstallKey + vars_.Get("TITLE");
    // The per-user uninstall entry wins; the machine-wide one is read only when the per-user value
    // is empty.
    std::string uninstall = host_.ReadRegistryString(EngineHost::Hive::CurrentUser, key, "UninstallString");
    if (uninstall.empty())
      uninstall = host_.ReadRegistryString(EngineHost::Hive::LocalMachine, key, "UninstallString");
    // Example: an UninstallString of "\"C:\\Cache\\R1\\setup.exe\" /x" gives the folder
    // C:\Cache\R1, whose last name R1 becomes the installed revision code.
    std::string installedRevision = ExtractFileName(WithoutTrailingBackslash(ExtractFileDir(FirstQuoted(uninstall))));
    installedRevisionCode = installedRevision;
    std::string own = revisionCode_;
    // revisionCode_ is swapped only for LoadDataFile, which finds its folder through
    // CacheFolderFor, and is restored at once, so the rest of the run keeps its own revision.
    revisionCode_ = installedRevision;
    LoadDataFile();
    revisionCode_ = own;
  } else {
    LoadDataFile();
  }
  services_.AddSelectedComponentSizes();
  // The cache lists are named from ENGINECACHE as it stands after the data file was loaded, joined
  // with the MSI's base name.
  services_.LoadCacheLists(WithTrailingBackslash(vars_.Get("ENGINECACHE")) + ExtractFileBaseName(session_.msiPath));

  // A resume entry of this product is gone once the setup runs again. Without a
  // name there is no entry of ours: an empty one would be the keys' default
  // values, which belong to others.
  std::string resumeName = ResumeValueName(productCode_);
  if (!resumeName.empty()) {
    for (auto hive : {EngineHost::Hive::CurrentUser, EngineHost::Hive::LocalMachine})
      for (std::string_view key : {kResumeOnceKey, kResumeEveryLogonKey})
        host_.DeleteRegistryValue(hive, std::string(key), resumeName);
  }

  // NATIVE_ENGINE is read once; every command's header is built for that choice before any command
  // runs.
  bool native = IsTrue(vars_.Get("NATIVE_ENGINE"));
  for (size_t i = 0; i < script_.CommandCount(); ++i)
    services_.PrepareFeature(i, script_.CommandHeader(i, native, true));

  std::optional<std::string> language = services_.ChooseLanguage(script_);
  // The command-line assignments and the start of the loop are left out; Run still calls EndOfRun
  // for this outcome.
  if (!language) return Start::LanguageCancelled;
  vars_.DefineVariable("LANGUAGE", *language, tag::kInitialization);

  // Command-line assignments come after every definition made by the start of the run.
  vars_.ApplyCommandLineAssignments();
  lastPump_ = host_.TickCount();
  // Execution starts at the first command, and lastPump_ is reset so the first pump waits a full
  // interval.
  next_ = 0;
  return Start::Run;
}

std::string Interpreter::CacheFolderFor(bool allUsers) {
  // The revision code plus a backslash under the all-users or per-user base; the result follows
  // revisionCode_ as it is at the time of the call.
  return services_.CacheBase(allUsers) + revisionCode_ + "\\";
}

std::string Interpreter::DataFilePath(const std::string& cacheFolder) const {
  return WithTrailingBackslash(cacheFolder) + ExtractFileBaseName(session_.msiPath) + ".dat";
}

void Interpreter::LoadDataFile() {
  std::string path = DataFilePath(CacheFolderFor(IsTrue(vars_.Get("ALLUSERS"))));
  // A missing data file is not an error: nothing is loaded.
  if (host_.FileExists(path)) services_.LoadDataFile(path);
}

void Interpreter::Bootstrap() {
  // Bootstrap runs at start, again after a cache override takes effect, and from Rebootstrap; each
  // pass defines the product variables again from productCode_ and revisionCode_.
  const std::string_view t = tag::kBootstrap;
  std::string instance = session_.programFolder + "instance.dat";
  instanceFile_ = host_.FileExists(instance);
  if (instanceFile_) {
    std::string content;
    ReadWholeFileBytes(instance, content);
    std::vector<std::string> lines = SplitLines(content);
    // resize(3) gives empty strings for lines the file lacks and drops any after the third, so a
    // short instance file cannot index out of range.
    lines.resize(3);
    productCode_ = lines[0];
    revisionCode_ = lines[1];
    title_ = lines[2];
  }
  vars_.DefineVariable("PRODUCTCODE", productCode_, t);
  vars_.DefineVariable("REVISIONCODE", revisionCode_, t);

  bool administrator = host_.IsAdministrator();
  // Computed before the non-maintenance branch defines TARGETDIR from it.
  defaultTarget_ = host_.DefaultTargetBase(administrator) + title_ + "\\";

  bool allUsers = IsTrue(vars_.Get("ALLUSERS"));
  // The cache folder follows ALLUSERS as it stands now, including any value the script gave before
  // a later Bootstrap.
  std::string cache = CacheFolderFor(allUsers);
  vars_.DefineVariable("ENGINECACHE", cache, t);
  vars_.DefineVariable("UNINSTALLLINK", cache + ExtractFileName(session_.programPath), t);
  // Layout 2 keeps data in the cache folder; any other layout uses the session's data folder.
  vars_.DefineVariable("DATADIR", script_.layout == 2 ? cache : session_.dataFolder, t);

  // State 5 means installed; a host without an installer reports -1, which reads as not installed.
  bool msiInstalled = host_.MsiProductState(productCode_) == 5;
  bool installed = services_.NativelyInstalled() || msiInstalled;
  bool needsUpgrade = false;
  std::string packageCode;
  if (installed && msiInstalled) {
    packageCode = host_.MsiProductInfo(productCode_, "PackageCode");
    // An upgrade is needed only when the installed package code is known and differs, ignoring
    // case, from this revision code; a product installed only natively never needs one here.
    needsUpgrade = !packageCode.empty() && ToLower(packageCode) != ToLower(revisionCode_);
  }
  vars_.DefineVariable("NEEDSUPGRADE", BoolText(needsUpgrade), t);
  // Maintenance and upgrade are exclusive: an installed product with a matching or unknown package
  // code is maintenance.
  bool maintenance = !needsUpgrade && installed;
  vars_.DefineVariable("MAINTENANCE", BoolText(maintenance), t);

  // Maintenance loads the saved choices without resetting; otherwise components and disk space are
  // reset and TARGETDIR, STARTMENU and ALLUSERS get their defaults before the data file is loaded.
  if (maintenance) {
    LoadDataFile();
    services_.AddSelectedComponentSizes();
    services_.LoadCacheLists(WithTrailingBackslash(cache) + ExtractFileBaseName(session_.msiPath));
  } else {
    services_.DefinePredefinedComponent();
    services_.ResetDiskSpace();
    vars_.DefineVariable("TARGETDIR", defaultTarget_, t);
    vars_.DefineVariable("STARTMENU", title_, t);
    vars_.DefineVariable("ALLUSERS", BoolText(administrator), t);
    LoadDataFile();
  }

  std::string oldLog = services_.NativeOldLog();
  vars_.DefineVariable("NATIVE_OLDLOG", oldLog, t);
  // RECOMMENDEDUPGRADE is TRUE exactly when the native engine reports an old log.
  vars_.DefineVariable("RECOMMENDEDUPGRADE", BoolText(!oldLog.empty()), t);
  // An upgrade over an older revision that the native engine installed may start
  // from the choices that revision saved.
  if (!oldLog.empty() && script_.CompilerFlag("LOADOLDDATA")) {
    std::string oldData = DataFilePath(oldLog);
    if (host_.FileExists(oldData)) services_.LoadDataFile(oldData);
  }
  // Upgrade data is loaded from the installed package code, and only under LOADOLDDATA.
  if (needsUpgrade && script_.CompilerFlag("LOADOLDDATA")) services_.LoadUpgradeData(packageCode);

  // NEWINSTANCE is TRUE for an installed or upgradable product when no instance.dat stands in the
  // program folder.
  bool newInstance = !instanceFile_ && (maintenance || needsUpgrade);
  vars_.DefineVariable("NEWINSTANCE", BoolText(newInstance), tag::kInitialization);
}

void Interpreter::Rebootstrap(const std::string& productCode, const std::string& revisionCode) {
  // Bootstrap reads both members, so setting them first bootstraps for the given product.
  productCode_ = productCode;
  revisionCode_ = revisionCode;
  Bootstrap();
}

void Interpreter::SetInitializationVariables() {
  auto define = [&](std::string_view name, std::string_view value) {
    vars_.DefineVariable(name, value, tag::kInitialization);
  };
  auto folderOf = [](const std::string& path) { return path.empty() ? std::string() : ExtractFileDir(path); };
  define("KUVO_TIMEOUT", "10");
  define("KUVO_COMPRESS_INSTALLER_CACHE", "TRUE");
  define("KUVO_DISABLE_ROLLBACK", "FALSE");
  define("KUVO_DISABLE_VISTA_RESTART_MANAGER", "FALSE");
  define("USERNAME", host_.RegisteredOwner());
  define("USERCOMPANY", host_.RegisteredOrganization());
  define("CHARSET_OVERRIDE", "");
  // NATIVE_ENGINE and OVERRIDECACHE are defined only when absent, so a value already in the store
  // stays.
  if (!vars_.Exists("NATIVE_ENGINE")) define("NATIVE_ENGINE", "FALSE");
  define("NATIVE_LOGGING", "");
  define("NATIVE_ROLLBACK", "TRUE");
  define("NATIVE_ERROR", "PROMPT");
  define("NATIVE_OVERWRITE", "PROMPT");
  define("NATIVE_OVERWRITE_OLDER", "FALSE");
  define("NATIVE_PROGRESS", "0");
  define("DELAYUNTIL_APPLYCHANGES", "FALSE");
  define("IISHOST", "localhost");
  if (!vars_.Exists("OVERRIDECACHE")) define("OVERRIDECACHE", "");
  define("KUVOLOGO", "");
  define("SELECTED", "0");
  define("WINDOWHANDLE", "0");
  define("EXEFILE", session_.programPath);
  define("EXEDIR", session_.programFolder);
  define("PROGRESSTEXT", "");
  define("PROGRESSMODE", "");
  define("CUSTOM_TASKBAR_PROGRESS_ENABLED", "FALSE");
  define("CUSTOM_TASKBAR_PROGRESS_PERCENT", "0");
  define("CUSTOM_TASKBAR_PROGRESS_MAX", "100");
  define("ABORT", "FALSE");
  define("PROGRESS", "0");
  define("LASTERROR", "");
  define("LICENSE", "FALSE");
  define("COPYWEBLOCK", "");
  define("REBOOTCOMPUTER", "FALSE");
  define("RUNAPP", "TRUE");
  define("WIZARD", "NEXT");
  define("VERSION", script_.version);
  define("SILENT", BoolText(session_.silent));
  // LOGGED names the trace file; the loop head passes later changes of it back to the trace.
  define("LOGGED", Trace().File());
  define("CMDLINE", session_.commandLineTail);
  define("REBOOTNOW", "OK");
  std::string sfxPath = folderOf(session_.wrapperPath);
  std::string gpoPath = folderOf(session_.policyPath);
  define("SFXPATH", sfxPath);
  define("SFXFILE", ExtractFileName(session_.wrapperPath));
  define("GPOPATH", gpoPath);
  // SETUPPATH holds a reference, not a path: the group-policy folder wins, then the wrapper's
  // folder, then the program folder.
  define("SETUPPATH", !gpoPath.empty() ? "$GPOPATH$" : !sfxPath.empty() ? "$SFXPATH$" : "$EXEDIR$");
  define("COMPLETE", "TRUE");
  define("NEWLINE", "\r\n");
  define("MINIMUM", "FALSE");
  define("PERSONALIZED", "FALSE");
  define("MODIFY", "TRUE");
  define("GLASS", BoolText(host_.GlassEnabled()));
  define("REPAIR", "FALSE");
  define("REMOVE", "FALSE");
  define("ROOTDIR", session_.programFolder);
  define("TITLE", title_);
  define("COMPANY", script_.publisher);
  define("ADVERTISE", "FALSE");
  define("DATE", host_.ShortDate());
  define("TIME", host_.LongTime());
  define("TEMPDIR", session_.tempFolder);
  define("ABORTONERROR", "TRUE");
  define("ABORTEDONERROR", "FALSE");
  define("SAVEDATA", "FALSE");
  define("SUPPORTDIR", session_.supportFolder);
  define("MSIFILE", session_.msiPath);
  // LANGUAGE starts empty; StartRun defines the chosen language after ChooseLanguage.
  define("LANGUAGE", "");
}

// ---------------------------------------------------------------------------
// Loop head

void Interpreter::RefreshEngineSettings() {
  // Each input reports a change on its first call, so the first loop-head pass applies all four
  // settings and later passes only those that changed.
  if (loggedInput_.Changed()) Trace().SetFile(vars_.Get("LOGGED"));
  if (silentInput_.Changed()) {
    session_.silent = IsTrue(vars_.Get("SILENT"));
    // The store also gets silent mode, which protects command-line values.
    vars_.SetSilent(session_.silent);
  }
  if (titleInput_.Changed()) session_.captionTitle = vars_.Get("TITLE");
  if (logoInput_.Changed()) session_.branding = EqualsNoCase(vars_.Get("KUVOLOGO"), "TRUE");
}

void Interpreter::ApplyOverrideCache() {
  if (!overrideInput_.Changed() && !overrideRetry_) return;
  overrideRetry_ = false;
  std::string requested = vars_.Get("OVERRIDECACHE");
  // An empty request does nothing, and a request naming the folder of the last success is not
  // applied twice.
  if (requested.empty() || requested == lastOverrideCache_) return;
  std::string folder = WithTrailingBackslash(requested);
  std::vector<std::string> created;
  // ForceFolder reports the folders it had to create. On success the folder is stored with a
  // trailing backslash, Bootstrap runs again so the cache-dependent variables follow it, and the
  // machine state is marked changed.
  if (host_.ForceFolder(folder, created)) {
    vars_.SetVariable("OVERRIDECACHE", folder, tag::kCommandLine);
    Bootstrap();
    MachineStateChanged();
    lastOverrideCache_ = folder;
    // Created folders are removed innermost first, so each parent is tried after its children.
    for (auto it = created.rbegin(); it != created.rend(); ++it) host_.RemoveFolder(*it);
  } else {
    for (auto it = created.rbegin(); it != created.rend(); ++it) host_.RemoveFolder(*it);
    vars_.SetVariable("OVERRIDECACHE", "", tag::kFailedCacheOverride);
    lastOverrideCache_.clear();
    // A command-line value that silent mode protects stays: try it again before
    // every command, as long as it stands.
    overrideRetry_ = !vars_.Get("OVERRIDECACHE").empty();
  }
}

void Interpreter::RecomputeCacheVariables() {
  // Values are recomputed only when an input variable changed or the machine epoch moved; layout 3
  // reads the uninstall entry of the hive ALLUSERS picks, and other layouts derive both values
  // from the cache folder.
  if (cacheInputs_.Changed() || machineEpoch_ != seenMachineEpoch_) {
    bool allUsers = IsTrue(vars_.Get("ALLUSERS"));
    if (script_.layout == 3) {
      auto hive = allUsers ? EngineHost::Hive::LocalMachine : EngineHost::Hive::CurrentUser;
      uninstallLinkValue_ =
          FirstQuoted(host_.ReadRegistryString(hive, kUninstallKey + vars_.Get("TITLE"), "UninstallString"));
      // Example: an UninstallString of "\"C:\\P\\R1\\setup.exe\" /u" gives the link
      // C:\P\R1\setup.exe and the cache folder from its directory part.
      engineCacheValue_ = ExtractFileDir(uninstallLinkValue_);
    } else {
      engineCacheValue_ = CacheFolderFor(allUsers);
      uninstallLinkValue_ = engineCacheValue_ + ExtractFileName(session_.programPath);
    }
  }
  // Keep runs on every pass, recomputed or not, so a script write to either variable is replaced
  // by the engine's value.
  uninstallLink_.Keep(uninstallLinkValue_, tag::kInitialization);
  engineCache_.Keep(engineCacheValue_, tag::kInitialization);
}

void Interpreter::RefreshLoopHeadValues(bool secondMoved) {
  RefreshEngineSettings();
  ApplyOverrideCache();
  // The clock texts are read from the host only when the second moved; Keep still restores them
  // after any script write.
  if (secondMoved) {
    dateText_ = host_.ShortDate();
    timeText_ = host_.LongTime();
  }
  date_.Keep(dateText_, tag::kInitialization);
  time_.Keep(timeText_, tag::kInitialization);
  // Redefining LANGUAGE below changes its stamp, so the next pass reports a change again; that
  // pass finds the language already loaded and only sets it current.
  if (languageInput_.Changed()) {
    std::string language = vars_.Get("LANGUAGE");
    if (!language.empty() && language != loadedLanguage_) {
      // A language that fails to load leaves LANGUAGE empty, and the empty value is remembered as
      // the loaded one.
      if (!services_.LoadLanguage(language)) language.clear();
      loadedLanguage_ = language;
      vars_.DefineVariable("LANGUAGE", language, tag::kInitialization);
    }
    services_.SetCurrentLanguage(language);
  }
  RecomputeCacheVariables();
  // The seen markers are taken after this pass's own writes, so those writes alone do not start
  // another pass.
  seenMachineEpoch_ = machineEpoch_;
  seenWatched_ = vars_.WatchedGeneration();
}

// Every command sees current values, but only what changed is computed again: a
// command that touched none of the inputs costs two clock reads here.
void Interpreter::LoopHead() {
  // Pumps when more than the interval passed since the last pump; unsigned 32-bit subtraction
  // keeps the test right across the tick wrap.
  if (host_.TickCount() - lastPump_ > kPumpInterval) Pump();
  uint64_t second = host_.ClockSecond();
  bool secondMoved = second != seenSecond_;
  // A refresh pass runs only when the second moved, a watched variable changed, the machine epoch
  // moved or an override retry is pending; otherwise only block skipping runs.
  if (secondMoved || vars_.WatchedGeneration() != seenWatched_ || machineEpoch_ != seenMachineEpoch_ ||
      overrideRetry_) {
    seenSecond_ = second;
    RefreshLoopHeadValues(secondMoved);
  }
  // Skips requested by the previous command are applied before fetching, moving next_ past the
  // skipped branch or to the block's End.
  SkipBlocks();
}

bool Interpreter::Fetch() {
  // During a wizard loop the services may pick the command, and current_ is used as that fetch
  // left it; when they decline, the normal sequence resumes.
  if (wizardLoopActive_ && services_.WizardFetch(*this)) {
    currentName_ = script_.CommandName(current_);
  } else {
    while (next_ < script_.CommandCount() && IsSkippable(next_)) ++next_;
    // Running off the end of the command list makes Run leave its loop.
    if (next_ >= script_.CommandCount()) return false;
    // next_ already points past the fetched command, so a handler that writes next_ replaces the
    // fall-through step.
    current_ = next_++;
    currentName_ = script_.CommandName(current_);
  }
  RefreshCancelAndProgress();
  return true;
}

void Interpreter::RefreshCancelAndProgress() {
  // Without a watched-variable change since the last fetch, neither ABORT nor the progress inputs
  // are looked at; only the display check below runs.
  bool changed = vars_.WatchedGeneration() != seenWatchedAtFetch_;
  if (changed) {
    cancelInputs_.Changed();
    // ABORT mirrors KUVO_IsCancelled as TRUE or FALSE; any text IsTrue rejects gives FALSE.
    abort_.Keep(BoolText(IsTrue(vars_.Get("KUVO_IsCancelled"))), tag::kCancelState);
  }
  // The short-circuit consults progressInputs_ only when something watched changed.
  bool progressChanged = changed && progressInputs_.Changed();
  if (services_.ProgressShown()) {
    // A progress display that has just appeared is filled once even when no variable changed.
    if (progressChanged || !progressWasShown_) {
      std::string text = vars_.Get("PROGRESSTEXT");
      int progress = ParseInt32(vars_.Get("PROGRESS")).value_or(0);
      if (text != lastProgressText_ || progress != lastProgress_) {
        lastProgressText_ = text;
        lastProgress_ = progress;
        // The host gets the percentage clamped to 0 to 100: 150 is sent as 100 and -5 as 0, and a
        // non-number reads as 0.
        services_.RefreshProgress(text, std::max(0, std::min(100, progress)));
      }
    }
    progressWasShown_ = true;
  } else {
    progressWasShown_ = false;
  }
  seenWatchedAtFetch_ = vars_.WatchedGeneration();
}

bool Interpreter::IsSkippable(size_t index) const {
  if (script_.IsDisabled(index)) return true;
  uint32_t id = script_.commandNames.Id(index);
  // The resolved flag is used when this name id has been resolved, otherwise the name is compared,
  // so skipping ahead never forces resolution.
  if (id < resolved_.size()) return resolved_[id].ignore;
  return script_.CommandName(index) == "Ignore";
}

void Interpreter::Dispatch() {
  const ResolvedName& r = Resolve(script_.commandNames.Id(current_));
  // Plugin commands always count as changing the machine; others do unless their table entry is
  // variables-only, and a name with no handler runs nothing.
  if (r.plugin) {
    MachineStateChanged();
    services_.RunPlugin(*this);
    return;
  }
  if (!r.variablesOnly) MachineStateChanged();
  if (r.handler) (*r.handler)(*this);
}

// ---------------------------------------------------------------------------
// End of a run

void Interpreter::ReportRunTimeError(const std::string& text) {
  // A run that ends on an error must not report success to whoever started it.
  if (session_.exitCode == 0) session_.exitCode = 11;
  // Silent mode still sets the exit code; only the message box is left out.
  if (session_.silent) return;
  std::string message = BootstrapText(text_id::kRuntimeErrorInScript) + "\r\n\r\nSource File: " + script_.SourceFile(current_) +
                        "\r\nLine Number: " + std::to_string(script_.SourceLine(current_) + 1) + "\r\n\r\n" + text;
  host_.ShowError(MessageCaption(session_), message);
}

bool Interpreter::RemovableMediaGone() {
  const std::string& folder = session_.programFolder;
  // The medium counts as gone when the program folder is on a drive that is not a fixed disk and
  // no longer exists.
  return !host_.IsFixedDrive(folder) && !host_.FolderExists(folder);
}

void Interpreter::EndOfRun() {
  Trace().Write("    </kuvo>");
  Trace().Write("    <ExitScript>");
  // The mark is released before clean-up, and only when this run acquired it.
  if (!singleInstanceMarker_.empty()) host_.ReleaseInstance(singleInstanceMarker_);
  try {
    services_.FinalCleanup();
  } catch (...) {
    // Clean-up must not turn a finished run into a failure.
  }
  // The per-run lists are emptied whether or not the medium check below ends the process.
  loopStack_.clear();
  forEach_.clear();
  labels_.clear();
  Trace().Write("    </ExitScript>");

  // With the program folder on a fixed disk or still present, the run ends here and Run returns
  // normally.
  if (!RemovableMediaGone()) return;
  services_.WriteCacheData();
  Trace().Write("  </RunScript>");
  Trace().Write("  <Free>");
  Trace().Write("  </Free>");
  Trace().Write("  <CachedSupportDir>");
  // The support folder's tree is deleted in three passes before the folder itself is removed.
  for (int pass = 0; pass < 3; ++pass) host_.DeleteTree(session_.supportFolder);
  host_.RemoveFolder(session_.supportFolder);
  Trace().Write("  </CachedSupportDir>");
  Trace().Write("  <RemovableMediaPrematureEject>");
  Trace().Write("  </RemovableMediaPrematureEject>");
  Trace().Write("</Quillmere>");
  // Does not return: the process exits with the session's exit code, so Run never reaches its
  // Ended outcome in this case.
  host_.ExitProcess(session_.exitCode);
}

}  // namespace qm
