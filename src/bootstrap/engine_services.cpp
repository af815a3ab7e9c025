#include "bootstrap/engine_services.h"

#include "bootstrap/installer_cache.h"
#include "bootstrap/installer_cache_close_win32.h"
#include "commands/component_commands.h"
#include "commands/component_data.h"
#include "commands/component_file_io.h"
#include "commands/file_commands.h"
#include "commands/registry_commands.h"
#include "commands/plugin_host.h"
#include "commands/process_commands.h"
#include "commands/variable_commands.h"
#include "media/media_commands.h"
#include "msi/installer_state.h"
#include "msi/msi_commands.h"
#include "msi/msi_engine_win32.h"
#include "native/native_commands.h"
#include "native/native_engine_win32.h"
#include "native/native_log_set.h"
#include "bootstrap/cache_registration.h"
#include "script/script_error.h"
#include "script/secret_variables.h"
#include "script/text.h"
#include "system/pinning_win32.h"
#include "system/shell_integration_win32.h"
#include "system/shortcut_extras.h"
#include "system/software_tags_win32.h"
#include "system/system_configuration.h"
#include "system/system_info.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/messages/message_commands.h"
#include "ui/wizard/dialog_commands.h"
#include "ui/workers/command_workers.h"

namespace qm {

namespace {

// How the commands of this run that install files get their media (the web
// media state of the run lives in the command table's media commands).
media::CommandMediaProvider commandMedia;

// A cache file that cannot be read counts as missing: the run goes on with what the
// setup was built with, as it would on a first install.
std::optional<std::string> ReadCacheFile(const std::string& path, const std::string& bitnessMode) {
  try {
    return ReadComponentFile(path, bitnessMode);
  } catch (const ScriptError&) {
    return std::nullopt;
  }
}

std::vector<std::string> ReadLines(const std::string& path, const std::string& bitnessMode) {
  std::optional<std::string> text = ReadCacheFile(path, bitnessMode);
  return text ? SplitLines(*text) : std::vector<std::string>();
}

// After a native Apply Changes that succeeded: the closing step.
class NativeClosing : public native::ApplyChangesSteps {
 public:
  explicit NativeClosing(EngineServices& services) : services_(services) {}
  void AfterSuccess(Interpreter& in, bool install, bool uninstall, int) override {
    services_.CloseApplyChanges(in, install, uninstall, true, {});
  }

 private:
  EngineServices& services_;
};

}  // namespace

EngineServices::EngineServices(TVariableManager& vars, Session& session, TComponentStore& components)
    : vars_(vars), session_(session), components_(components) {}

EngineServices::~EngineServices() = default;

void EngineServices::Attach(Interpreter& interpreter) {
  run_ = &interpreter;
  components_.Initialise(interpreter.Script().componentSizes);
  closing_ = std::make_unique<NativeClosing>(*this);
  native_ = std::make_unique<native::Win32NativeEngine>(interpreter, closing_.get());
  native_->Engine().shellUpdate = [this](const std::string& mode) {
    RunShellUpdate(mode == "PIN" ? ShellUpdateMode::Pin : ShellUpdateMode::Unpin, lists_.previousPins);
  };
  msi_ = std::make_unique<msi::Win32MsiEngine>();
  std::string secrets = interpreter.Script().ExpandCompilerVariables("#SECRETS#");
  if (secrets != "#SECRETS#") Secrets().AddList(secrets);
}

std::string EngineServices::CacheBase(bool allUsers) {
  return qm::CacheBase(vars_, vars_.Get("PRODUCTCODE"), vars_.Get("REVISIONCODE"), allUsers);
}

bool EngineServices::NativelyInstalled() {
  return run_ && InstalledNatively(vars_, run_->Host(), CacheBase(IsTrue(vars_.Get("ALLUSERS"))));
}

std::string EngineServices::NativeOldLog() { return run_ ? OlderRevisionLogFolder(vars_, run_->Host()) : std::string(); }

bool EngineServices::PrepareNativeLogBase(const std::string& base) {
  return run_ && PrepareNativeLogSet(run_->Host(), base);
}

void EngineServices::FlushNativeLog() {
  if (native_) native_->FlushLogs();
}

bool EngineServices::WizardFetch(Interpreter& interpreter) { return ui::WizardFetch(interpreter); }

bool EngineServices::ProgressShown() { return ui::WizardProgressShown(); }

void EngineServices::RefreshProgress(const std::string& text, int percent) { ui::WizardRefreshProgress(text, percent); }

void EngineServices::FinalCleanup() {
  ui::ReleaseWizardDialogs();
  // A light-mode setup left running gets its files back once it ends; the
  // wizard is gone meanwhile.
  FinishProcessCommands();
}

void EngineServices::RollBackAfterCancel() {
  if (run_) native::RollBackIfAllowed(*run_);
}

void EngineServices::RunPlugin(Interpreter& interpreter) {
  // A plug-in that belongs to a web media block needs that block's files first.
  std::string mediaFolder = interpreter.Script().SourceFolder(interpreter.CurrentIndex());
  if (commandMedia && !commandMedia(interpreter, mediaFolder)) {
    RollBackAfterCancel();
    interpreter.EndRun();
    return;
  }
  RunPluginCommand(interpreter);
}

std::string EngineServices::CacheFolder() {
  // A layout-3 setup keeps the cache of the installed revision it patches; without a
  // patch step it has no revision to name a cache by.
  std::string revision = run_ && run_->Script().layout == 3 ? run_->installedRevisionCode : vars_.Get("REVISIONCODE");
  return InstallerCacheFolder(CacheBase(IsTrue(vars_.Get("ALLUSERS"))), revision);
}

void EngineServices::LoadDataFile(const std::string& path) {
  if (!run_) return;
  std::optional<std::string> text = ReadCacheFile(path, run_->bitnessMode);
  if (!text) return;
  LoadComponentData(ParseComponentData(*text), components_, vars_, {run_->persistedVariables, run_->bitnessMode},
                    IsTrue(vars_.Get("MAINTENANCE")));
}

// The installed revision's cache folder is the registered one when its name is that
// revision, else the one the cache base gives it.
void EngineServices::LoadUpgradeData(const std::string& installedPackageCode) {
  if (!run_) return;
  std::string folder = RegisteredCacheFolder(run_->Host(), vars_.Get("PRODUCTCODE"));
  if (folder.empty() || !EqualsNoCase(ExtractFileName(WithoutTrailingBackslash(folder)), installedPackageCode))
    folder = InstallerCacheFolder(CacheBase(IsTrue(vars_.Get("ALLUSERS"))), installedPackageCode);
  if (folder.empty()) return;
  std::string path = DataFilePath(folder, session_.msiPath);
  if (run_->Host().FileExists(path)) LoadDataFile(path);
}

void EngineServices::PrepareFeature(size_t index, const std::string& header) {
  msi::Installer().PrepareFeature(index, header);
}

// Defines, not re-initialises: the bootstrap runs again when a script moves the cache
// (OVERRIDECACHE), and the components the script has defined by then must stay.
void EngineServices::DefinePredefinedComponent() {
  components_.Define(std::string(TComponentStore::kPredefined), true, "");
}

void EngineServices::AddSelectedComponentSizes() {
  if (!run_) return;
  const CompiledScript& script = run_->Script();
  components_.AddSelectedSizes([&](std::string_view name) { return script.ComponentSize(name); });
}

void EngineServices::ResetDiskSpace() { components_.ResetDiskSpace(); }

void EngineServices::LoadCacheLists(const std::string& dataFileBase) {
  std::string mode = run_ ? run_->bitnessMode : "Win32";
  lists_.previousPins = ReadLines(dataFileBase + ".lnk", mode);
  lists_.parameters = ReadLines(dataFileBase + ".par", mode);
}

void EngineServices::WriteCacheData() {
  if (!run_ || session_.cacheRemoved) return;
  std::string folder = CacheFolder();
  if (folder.empty()) return;
  bool compress = IsTrue(vars_.Get("KUVO_COMPRESS_INSTALLER_CACHE"));
  PrepareCacheFolder(folder, compress);
  if (run_->persistedVariables.empty()) return;
  std::string path = DataFilePath(folder, session_.msiPath);
  CreateCacheFileFolder(path, compress);
  WriteDataFileTo(path, session_.cacheWritten);
  languages_.SaveCachedLanguage(folder);
}

void EngineServices::WriteDataFileTo(const std::string& path, bool full) {
  std::string dataFolder = vars_.Get("DATADIR");
  ComponentData current = CollectComponentData(components_, vars_, run_->persistedVariables, run_->bitnessMode,
                                               ShortFolderName(dataFolder));
  WriteDataFile(path, current, full, run_->bitnessMode);
}

void EngineServices::CloseApplyChanges(Interpreter& interpreter, bool install, bool uninstall, bool nativeEngine,
                                       const std::string& newInstancePackage) {
  ClosingRunHooks hooks;
  hooks.cacheBase = [this](bool allUsers) { return CacheBase(allUsers); };
  hooks.writeDataFile = [this](const std::string& path) { WriteDataFileTo(path, true); };
  hooks.parameterList = [this] { return lists_.parameters; };
  // The shortcut list carries the pins on to the next run: this run's, or the
  // last run's when this one made none.
  hooks.shortcutList = [this] {
    std::vector<std::string> pins = ShellIntegration().PinList();
    return pins.empty() ? lists_.previousPins : pins;
  };
  hooks.pinShortcuts = [this] { RunShellUpdate(ShellUpdateMode::Pin, lists_.previousPins); };
  hooks.writeTags = [&interpreter] { WriteSoftwareTags(interpreter); };
  hooks.removeTags = [&interpreter] { RemoveSoftwareTags(interpreter); };
  hooks.flushNativeLogs = [this] { FlushNativeLog(); };
  hooks.installedNatively = [this] { return NativelyInstalled(); };
  hooks.keepNativeLogs = [this] {
    if (native_) native_->KeepLogs();
  };
  hooks.restoreNativeLogs = [this] {
    if (native_) native_->RestoreLogs();
  };
  Win32CacheClosing platform(std::move(hooks));
  qm::CloseApplyChanges(vars_, session_, interpreter.Script(), platform,
                        CloseRequest{install, uninstall, nativeEngine, newInstancePackage});
  interpreter.CacheChanged();
}

void EngineServices::FinishRun() {
  if (!run_) return;
  const CompiledScript& script = run_->Script();
  std::string cacheSources = script.ExpandCompilerVariables("#CACHESOURCES#");
  if (script.layout == 2 && EqualsNoCase(cacheSources, "FALSE")) {
    std::string folder = CacheFolder();
    if (!folder.empty()) PruneCachedSources(folder);
  }
  WriteCacheData();
  if (native_) native_->Engine().DiscardBackups();
}

CommandTable BuildCommandTable() {
  CommandTable table = MakeBaseCommandTable();
  RegisterVariableCommands(table);
  RegisterSystemInfoCommands(table);
  RegisterSystemConfigurationCommands(table);
  RegisterComponentCommands(table);
  RegisterDialogCommands(table);
  RegisterMessageCommands(table);
  RegisterFileCommands(table, ui::CommandWorkers());
  RegisterRegistryCommands(table);
  RegisterProcessCommands(table);
  RegisterIisAndShellCommands(table);
  msi::RegisterInstallerCommands(table);
  native::RegisterNativeCommands(table);
  commandMedia = media::RegisterMediaCommands(table);
  native::SetMediaProvider(commandMedia);
  msi::SetInstallerMediaProvider(commandMedia);
  return table;
}

}  // namespace qm
