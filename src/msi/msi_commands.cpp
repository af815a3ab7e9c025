/*
 * Implements the script commands of the Windows Installer path and registers them in a command
 * table. The install-time commands only record command properties; while a translation is active,
 * some of them also collect translated shortcut and file-type texts into the shared installer
 * state. Apply Changes and Apply Patch share the same sequence: locate the sources, fetch web
 * media, add run properties, build RunParameters from the script variables and the installer
 * state, hand them to the MsiServices set through SetMsiServices, and write the outcome back into
 * script variables. The services pointer and the media provider are file-wide state set from
 * outside, and Services() throws a ScriptError while no services are set.
 */
#include "msi/msi_commands.h"

#include "commands/command_context.h"
#include "msi/command_properties.h"
#include "msi/installer_api.h"
#include "msi/installer_state.h"
#include "native/native_commands.h"
#include "native/operation_data.h"
#include "script/command_table.h"
#include "script/comma_text.h"
#include "script/interpreter.h"
#include "script/script_error.h"
#include "script/secret_variables.h"
#include "script/text.h"
#include "script/trace_log.h"

namespace qm::msi {

namespace {

// Set by SetMsiServices; Win32MsiEngine sets it on construction and clears it on destruction, so
// it is null outside that engine's lifetime.
MsiServices* services = nullptr;
// Empty until SetInstallerMediaProvider is called; FetchCommandMedia and FetchMedia both treat an
// empty provider as a successful fetch.
InstallerMediaProvider mediaProvider;

// The TITLE variable is appended straight after the trailing backslash to name the product's
// uninstall entry.
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr std::string_view kQueryTag = "MsiQueryProductState";
// FetchMedia passes this as the media folder, whereas FetchCommandMedia passes the current
// command's own source folder.
constexpr std::string_view kOfflineMedia = "OFFLINE\\";

// Throws rather than returning null, so any command reaching the services without an engine ends
// with a run-time error.
MsiServices& Services() {
  if (!services) throw ScriptError("Windows Installer is not available in this build.");
  return *services;
}

// A translation counts as active whenever the run's services report a product language, whatever
// that language is.
bool TranslationActive(Interpreter& in) { return in.Services().ProductLanguage().has_value(); }

// The text of parameter k, translated while a translation is active, expanded.
std::string TranslatedExpanded(Interpreter& in, size_t k) {
  CommandContext ctx(in);
  std::string text = ctx.Raw(k);
  // The translation is keyed by the current command's GUID and the parameter index, so k must be
  // the parameter's position in the command. Expansion runs after translation, so translated text
  // can still hold variables.
  if (TranslationActive(in)) text = in.Services().Translate(in.CurrentGuid(), static_cast<int>(k), text);
  return in.Vars().Expand(text);
}

std::string TranslatedPath(Interpreter& in, size_t k) {
  return NormalisePath(in.Vars(), TranslatedExpanded(in, k));
}

// A command whose files come from the media gets them once it is recorded, as
// with the native engine: the package takes them from the data folder, where a
// web media block's files are only after its archive was fetched. False when
// that failed and the script ends (ABORTONERROR).
bool FetchCommandMedia(Interpreter& in) {
  // Only commands the native side lists as catalog kinds take files from the media. Every other
  // command counts as fetched, and so does every command when no provider is set.
  if (!mediaProvider || !native::IsCatalogKind(in.CurrentName())) return true;
  return mediaProvider(in, in.Script().SourceFolder(in.CurrentIndex()));
}

void InstallTimeCommand(Interpreter& in) {
  AddCommandProperties(in);
  if (!FetchCommandMedia(in)) {
    // A failed fetch rolls back and ends the script before any translated texts are collected for
    // this command.
    in.Services().RollBackAfterCancel();
    in.EndRun();
    // Whoever started the setup must not read the end as a success.
    if (in.GetSession().exitCode == 0) in.SetExitCode(static_cast<int>(msi_result::kInstallFailure));
    return;
  }
  const std::string& name = in.CurrentName();
  // Shortcut texts are collected only while translating. Parameters 2 and 4 are translated and
  // path-normalised, and the directory key comes from the command header.
  if (name == "Create Shortcut" && TranslationActive(in)) {
    std::string header = CommandHeaderOf(in);
    Installer().shortcuts.push_back({ShortcutDirectoryKey(header), TranslatedPath(in, 2), TranslatedPath(in, 4)});
  } else if ((name == "Create File Type" && TranslationActive(in)) || name == "Advertised File Type") {
    CommandContext ctx(in);
    Installer().fileTypes.push_back({ctx.Expanded(1), TranslatedExpanded(in, 1), TranslatedExpanded(in, 3)});
  }
}

// The folder of the installed product's setup, from its uninstall entry.
std::string InstalledSetupFolder(Interpreter& in) {
  TVariableManager& vars = in.Vars();
  // ALLUSERS picks the hive: a true value reads the machine-wide uninstall entry, anything else
  // the current user's.
  bool machine = IsTrue(vars.Get("ALLUSERS"));
  std::string uninstall = in.Host().ReadRegistryString(
      machine ? EngineHost::Hive::LocalMachine : EngineHost::Hive::CurrentUser, kUninstallKey + vars.Get("TITLE"),
      "UninstallString");
  // Double quotes are removed anywhere in the uninstall string, not only around the program path.
  std::string program = ReplaceAll(uninstall, "\"", "");
  // An empty uninstall string gives an empty folder without calling ExtractFileDir.
  return program.empty() ? std::string() : ExtractFileDir(program);
}

// The data folder the run takes the package's files from; nothing when the
// sources are missing and the user gave up looking for them.
std::optional<std::string> SetupSources(Interpreter& in, bool mayAsk, const std::string& setupFolder) {
  MsiServices& s = Services();
  std::string data = s.DataFolder(in);
  // The folder checked for the marker depends on the layout: layout 3 checks the installed setup's
  // folder, any other layout the data folder. The data folder is returned in both cases.
  std::string folder = in.Script().layout == 3 ? setupFolder : data;
  // A file named after the product code marks a folder that holds the sources.
  std::string marker = WithTrailingBackslash(folder) + in.Vars().Get("PRODUCTCODE");
  // An empty folder skips the check, since the marker would otherwise be a bare relative name.
  if (!folder.empty() && in.Host().FileExists(marker)) return data;
  // A web media setup gets its files from the web instead.
  if (!mayAsk || in.Script().layout == 2) return data;
  // Only this step may ask the user; a nullopt from here becomes CANCEL in PrepareRun.
  return s.LocateSources(in);
}

bool FetchMedia(Interpreter& in) {
  // Once the script has already aborted on an error, no fetch is attempted and the run goes on.
  if (IsTrue(in.Vars().Get("ABORTEDONERROR")) || !mediaProvider) return true;
  return mediaProvider(in, std::string(kOfflineMedia));
}

void AddRunProperties(Interpreter& in) {
  Installer().AddProperty("MSINTEMP", in.GetSession().tempFolder);
  // ProductLanguage is added only while a translation is active.
  if (auto language = in.Services().ProductLanguage()) Installer().AddProperty("ProductLanguage", *language);
}

std::string PatchPackage(const std::string& msiPath) {
  std::string base = ExtractFileBaseName(msiPath);
  // The patch is the package's directory part followed by its base name and ".msp".
  return ExtractFileDir(msiPath) + base + ".msp";
}

// Step 6 of both commands: the result, the restart and the failure's text.
void Report(CommandContext& ctx, const std::string& resultVariable, const RunnerResult& r) {
  // Every result writes its text; only result 2 sets REBOOTCOMPUTER, and nothing here ever resets
  // it to false.
  ctx.Set(resultVariable, RunResultText(r.result));
  if (r.result == 2) ctx.Set("REBOOTCOMPUTER", "TRUE");
  // An empty message leaves the previous LASTERROR value untouched.
  if (!r.message.empty()) ctx.Set("LASTERROR", r.message);
}

// Steps 1 to 4 of both commands: the sources, the media, the run's properties
// and the translated texts. Nothing when the run cannot go on (the result
// variable then says why).
std::optional<std::string> PrepareRun(Interpreter& in, CommandContext& ctx, const std::string& resultVariable,
                                      bool mayAsk, const std::string& setupFolder) {
  // Each of the first two steps can end the command. Missing sources report kSourcesMissing and
  // CANCEL; a failed media fetch reports ERROR. Only after both succeed do the properties and
  // translations touch the installer state and the package.
  std::optional<std::string> data = SetupSources(in, mayAsk, setupFolder);
  if (!data) {
    ctx.ReportFailure(native::kSourcesMissing);
    ctx.Set(resultVariable, "CANCEL");
    return std::nullopt;
  }
  if (!FetchMedia(in)) {
    ctx.Set(resultVariable, "ERROR");
    return std::nullopt;
  }
  AddRunProperties(in);
  // The collected translated texts are written into the session's package (msiPath), including
  // when the run is a patch.
  if (TranslationActive(in)) Services().ApplyTranslatedTexts(in.GetSession().msiPath);
  return data;
}

RunnerResult RunPackage(Interpreter& in, const std::string& dialog, RunKind kind, const std::string& package,
                        const std::string& dataFolder, const std::string& setupFolder) {
  // Building the parameters takes the pending assignments out of the installer state, except for a
  // patch, so they go to this run only.
  RunParameters parameters = MakeRunParameters(in, kind, package, dataFolder, setupFolder);
  RunnerResult r = Services().Run(in, dialog, parameters);
  InstallerState& state = Installer();
  // The flag only ever goes from false to true, so MakeRunParameters stops asking for regeneration
  // after one run has done it.
  if (r.componentIdsRegenerated) state.componentIdsRegenerated = true;
  // The new instance's package is remembered for AfterSuccess, which passes it to
  // CloseApplyChanges.
  if (kind != RunKind::Patch && parameters.edits.newInstance) state.newInstancePackage = package;
  return r;
}

void ApplyChanges(Interpreter& in) {
  CommandContext ctx(in);
  std::string dialog = ctx.Expanded(1);
  std::string resultVariable = ctx.TargetStripped(2);
  bool install = ctx.Bool(3), uninstall = ctx.Bool(4);
  // Install wins when both flags are set; with neither flag set, the kind is RunKind::Neither.
  RunKind kind = install ? RunKind::Install : uninstall ? RunKind::Uninstall : RunKind::Neither;

  std::string setupFolder = InstalledSetupFolder(in);
  std::optional<std::string> data =
      PrepareRun(in, ctx, resultVariable, IsTrue(ctx.Get("MAINTENANCE")) && install, setupFolder);
  if (!data) return;
  const std::string& package = in.GetSession().msiPath;
  RunnerResult r = RunPackage(in, dialog, kind, package, *data, setupFolder);
  Report(ctx, resultVariable, r);
  // Only the complete results (1, or 2 with a restart) lead to the follow-up work; cancel (0) and
  // failure (-1) skip it.
  if (r.result == 1 || r.result == 2) Services().AfterSuccess(in, install, uninstall, r.result);
}

void ApplyPatch(Interpreter& in) {
  CommandContext ctx(in);
  std::string resultVariable = ctx.TargetStripped(1);
  // While the native engine is on, Apply Patch only reports ERROR.
  if (IsTrue(ctx.Get("NATIVE_ENGINE"))) {
    ctx.Set(resultVariable, "ERROR");
    return;
  }
  std::string setupFolder = InstalledSetupFolder(in);
  // Unlike Apply Changes, maintenance mode alone allows asking for sources.
  std::optional<std::string> data = PrepareRun(in, ctx, resultVariable, IsTrue(ctx.Get("MAINTENANCE")), setupFolder);
  if (!data) return;
  const std::string& package = in.GetSession().msiPath;
  // The patch has no dialog parameter: the page on screen shows its progress.
  RunnerResult r = RunPackage(in, "", RunKind::Patch, PatchPackage(package), *data, setupFolder);
  Report(ctx, resultVariable, r);
}

void IsMsiSetupInstalled(Interpreter& in) {
  CommandContext ctx(in);
  std::string code = ctx.PathExpanded(1);
  std::string variable = ctx.TargetStripped(2);
  // A native install counts as installed without asking Windows Installer; otherwise the product
  // code's state must equal kProductInstalled.
  bool installed = in.Services().NativelyInstalled() || Services().ProductState(code) == kProductInstalled;
  in.Vars().SetVariable(variable, BoolText(installed), kQueryTag);
}

void TransformInstance(Interpreter& in) {
  // Does nothing unless NEWINSTANCE is true.
  if (!IsTrue(in.Vars().Get("NEWINSTANCE"))) return;
  // A patch applies to the installed instance itself.
  if (in.Host().FileExists(PatchPackage(in.GetSession().msiPath))) return;
  MsiServices& s = Services();
  // Set first so that MakeRunParameters marks the next run as a new instance and asks once for
  // regenerated component IDs.
  Installer().newInstance = true;
  std::string productCode = s.NewGuid();
  std::string revisionCode = s.NewGuid();
  // The product and revision codes are two separate fresh GUIDs.
  in.Rebootstrap(productCode, revisionCode);
}

// Every script variable (but the secrets), its value expanded again and
// path-normalised.
std::vector<NamedValue> VariablesForRun(const TVariableManager& vars) {
  std::vector<NamedValue> variables;
  // The snapshot is comma text that alternates names and values. The i + 1 bound drops a trailing
  // name that has no value.
  std::vector<std::string> items = FromCommaText(vars.Snapshot());
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string& name = items[i];
    if (Secrets().Contains(name)) continue;
    std::string value = NormalisePath(vars, items[i + 1]);
    // A variable is also left out when normalising its value would expose a secret, even though
    // its name is not secret.
    if (Secrets().Reveals(vars, items[i + 1], value)) continue;
    variables.emplace_back(name, std::move(value));
  }
  return variables;
}

}  // namespace

void SetMsiServices(MsiServices* s) { services = s; }
void SetInstallerMediaProvider(InstallerMediaProvider provider) { mediaProvider = std::move(provider); }

RunParameters MakeRunParameters(Interpreter& in, RunKind kind, const std::string& package,
                                const std::string& dataFolder, const std::string& setupFolder) {
  TVariableManager& vars = in.Vars();
  InstallerState& state = Installer();
  RunParameters p;
  p.kind = kind;
  p.package = package;
  p.target = NormalisePath(vars, vars.Get("TARGETDIR"));
  p.productCode = vars.Get("PRODUCTCODE");
  p.dataFolder = dataFolder;
  p.setupFolder = setupFolder;
  p.cacheFolder = vars.Get("ENGINECACHE");
  p.bitnessMode = in.bitnessMode;
  // ALLUSERS must be exactly "TRUE", whereas the flags below are compared without case, so "true"
  // here leaves allUsers false.
  p.allUsers = vars.Get("ALLUSERS") == "TRUE";
  p.disableRollback = EqualsNoCase(vars.Get("KUVO_DISABLE_ROLLBACK"), "TRUE");
  p.disableRestartManager = EqualsNoCase(vars.Get("KUVO_DISABLE_VISTA_RESTART_MANAGER"), "TRUE");
  for (const PropertyAssignment& a : state.RunList()) {
    // Secret properties never enter the plain property list. For an install they travel
    // separately, with their names hidden in the package edits; for a patch they are dropped.
    if (a.secret) {
      if (kind != RunKind::Patch) {
        p.secretProperties.push_back(a);
        p.edits.hiddenNames.push_back(a.name);
      }
      continue;
    }
    std::string value = NormalisePath(vars, a.value);
    // A property whose normalised value would reveal a secret is left out.
    if (!Secrets().Reveals(vars, a.value, value)) p.properties.emplace_back(a.name, std::move(value));
  }
  p.variables = VariablesForRun(vars);
  if (kind != RunKind::Patch) {
    // Pending assignments are taken only when not patching; a patch leaves them for a later Apply
    // Changes. Secret pending assignments are taken but discarded.
    for (PropertyAssignment& a : state.TakePending())
      if (!a.secret) p.edits.assignments.push_back(std::move(a));
    p.edits.newInstance = state.newInstance;
    // Component IDs are regenerated only for a new instance whose IDs no earlier run has
    // regenerated.
    p.edits.regenerateComponentIds = state.newInstance && !state.componentIdsRegenerated;
    p.edits.productCode = p.productCode;
    p.edits.revisionCode = vars.Get("REVISIONCODE");
  }
  p.traceFile = Trace().File();
  p.caption = MessageCaption(in.GetSession());
  p.silent = EqualsNoCase(vars.Get("SILENT"), "TRUE");
  return p;
}

void RegisterInstallerCommands(CommandTable& table) {
  // All sixteen install-time commands share InstallTimeCommand; its name checks decide which of
  // them also collect translated texts.
  for (std::string_view name :
       {"Install Files", "Install Assembly", "Install Service", "Install ODBC Driver", "Write Registry",
        "Create Folder", "Create Shortcut", "Advertised Shortcut", "Create File Type", "Advertised File Type",
        "Control Service", "Delete Files", "Set Environment", "Edit INI File", "Create ODBC DSN",
        "Copy/Move Local Files"})
    table.Add(std::string(name), InstallTimeCommand);
  table.Add("Apply Changes", ApplyChanges);
  table.Add("Apply Patch", ApplyPatch);
  table.Add("Is MSI Setup Installed", IsMsiSetupInstalled);
  table.Add("Transform Instance", TransformInstance);
}

}  // namespace qm::msi
