// The interpreter: runs one compiled script from start to end on the GUI thread.
// One object per run owns the run state; handlers of the command families reach the
// current command's parameters, the variable store, the session and the platform
// through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/derived_values.h"
#include "script/engine_host.h"
#include "script/session.h"
#include "script/variables.h"

namespace qm {

// One open loop: its kind ("While", "Repeat", "For Each") and the index of its
// opening command.
struct LoopEntry {
  std::string kind;
  size_t opener = 0;
};

// The state of an open For Each loop.
struct ForEachState {
  std::string variable;   // the loop variable's name
  std::string remaining;  // the list text not yet taken
  std::string delimiter;
  size_t opener = 0;
};

// Services that later parts of the engine plug into the run. Every default does
// nothing observable.
class RunServices {
 public:
  virtual ~RunServices() = default;
  // The translation of parameter text number n of a command, or the text itself.
  virtual std::string Translate(std::string_view guid, int n, const std::string& text) { (void)guid, (void)n; return text; }
  // The language for LANGUAGE at the start of a run; none when the user cancelled
  // the choice, which ends the run before its first command.
  virtual std::optional<std::string> ChooseLanguage(const CompiledScript& script) { return script.defaultLanguage; }
  // Loads a language's translation tables; false when that fails.
  virtual bool LoadLanguage(const std::string& language) { (void)language; return true; }
  // The language in effect after the loop head (LANGUAGE); translation is active
  // while it is the loaded one.
  virtual void SetCurrentLanguage(const std::string& language) { (void)language; }
  // The installer's "ProductLanguage" property while a translation is active.
  virtual std::optional<std::string> ProductLanguage() { return std::nullopt; }
  // The header pass: the header of every command, for the installer's feature list.
  virtual void PrepareFeature(size_t index, const std::string& header) { (void)index, (void)header; }
  // Reads a product's maintenance data file (components, persisted variables, settings).
  virtual void LoadDataFile(const std::string& path) { (void)path; }
  // An upgrade over an installed package of another revision (NEEDSUPGRADE) may
  // start from the data file that revision left in its installer cache.
  virtual void LoadUpgradeData(const std::string& installedPackageCode) { (void)installedPackageCode; }
  // Installer-cache data written when the run ends the process itself.
  virtual void WriteCacheData() {}
  // Progress display (shown while a dialog with a progress bar is on screen).
  virtual bool ProgressShown() { return false; }
  virtual void RefreshProgress(const std::string& text, int percent) { (void)text, (void)percent; }
  // Wizard navigation: when a Wizard Loop is active it chooses the next command;
  // returns false when it does not (the normal fetch applies).
  virtual bool WizardFetch(class Interpreter& interpreter) { (void)interpreter; return false; }
  // Closes what the command families keep open (text file, dialogs, tray icon).
  virtual void FinalCleanup() {}
  // The base folder of installer caches (with a trailing backslash) for the all-users
  // flag; empty when none can be found.
  virtual std::string CacheBase(bool allUsers) { (void)allUsers; return {}; }
  // Whether the native engine's logs show this product installed, and the log base of
  // an older revision of it.
  virtual bool NativelyInstalled() { return false; }
  virtual std::string NativeOldLog() { return {}; }
  // Defines the predefined component as selected; adds the sizes of the selected
  // components that are not installed to the disk-space total, or resets it.
  virtual void DefinePredefinedComponent() {}
  virtual void AddSelectedComponentSizes() {}
  virtual void ResetDiskSpace() {}
  // Loads the shortcut list (".lnk") and parameter list (".par") of a data file.
  virtual void LoadCacheLists(const std::string& dataFileBase) { (void)dataFileBase; }
  // Runs a plug-in command.
  virtual void RunPlugin(class Interpreter& interpreter);
  // Native logging (NATIVE_LOGGING): whether a log base can take the native logs
  // (all of its log files exist, or none does and all can be created empty), and
  // writing the entries still pending to the log location in force.
  virtual bool PrepareNativeLogBase(const std::string& base) { (void)base; return true; }
  virtual void FlushNativeLog() {}
  // A command's worker was cancelled and the script ends (ABORTONERROR): the native
  // engine rolls back what it did when it is in use and rollback is allowed.
  virtual void RollBackAfterCancel() {}
  // The closing step of an Apply Changes that succeeded, for either install engine:
  // the installer cache written and the product registered (install, or neither
  // flag), or both removed (uninstall). newInstancePackage: the package of a new
  // instance (Windows Installer), else empty.
  virtual void CloseApplyChanges(class Interpreter& interpreter, bool install, bool uninstall, bool nativeEngine,
                                 const std::string& newInstancePackage) {
    (void)interpreter, (void)install, (void)uninstall, (void)nativeEngine, (void)newInstancePackage;
  }
};

class Interpreter {
 public:
  Interpreter(const CompiledScript& script, TVariableManager& variables, Session& session, EngineHost& host,
              RunServices& services, CommandTable commands);

  // Runs the script. Returns when it ends, after a run-time error, or at once when the
  // single-instance check stops the run; ends the process itself when the compilation
  // pass rejects the script.
  enum class Outcome {
    Ended,               // the script ended (normally, by Terminate, or after a run-time error)
    SingleInstanceStop,  // another run of the same product is active
    CompileFailed,       // the compilation pass rejected the script (exit code 314)
  };
  Outcome Run();

  // --- For command handlers -------------------------------------------------
  const CompiledScript& Script() const { return script_; }
  TVariableManager& Vars() { return vars_; }
  Session& GetSession() { return session_; }
  EngineHost& Host() { return host_; }
  RunServices& Services() { return services_; }

  size_t CurrentIndex() const { return current_; }
  const std::string& CurrentName() const { return currentName_; }
  const std::string& CurrentGuid() const;
  // Parameter k (1-based) of the current command as written.
  std::string Param(size_t k) const;

  // "Transform Instance": the run takes a new product and revision code and looks
  // at the machine again as at its start, so that a second instance of the
  // product can be installed beside the first.
  void Rebootstrap(const std::string& productCode, const std::string& revisionCode);

  // Ends the run normally after the current command ("Terminate Install").
  void EndRun() { ended_ = true; }
  // The installer cache or its registration changed (written or removed by Apply
  // Changes): the cache variables are computed again before the next command.
  void CacheChanged() { RecomputeCacheVariables(); }
  void SetExitCode(int code) { session_.exitCode = code; }

  std::string bitnessMode = "Win32";
  // The revision code of the installed product when this run applies a patch.
  std::string installedRevisionCode;
  std::vector<std::string> persistedVariables;

  // --- Control-flow state (see control_flow.cpp) -----------------------------
  size_t next_ = 0;     // index of the next command to fetch
  size_t current_ = 0;  // index of the command being executed
  std::string currentName_;
  bool skipToBranch_ = false;
  bool skipToEnd_ = false;
  bool endPending_ = false;
  bool branchScanStop_ = false;  // the Else If about to run was reached by a branch scan
  int ifDepth_ = 0;
  std::vector<std::string> labels_;  // upper-cased name, decimal index, ...
  std::vector<LoopEntry> loopStack_;
  std::vector<ForEachState> forEach_;
  // Wizard navigation and the dialogs the wizard commands show (ui/wizard).
  bool wizardLoopActive_ = false;
  int wizardDirection_ = 1;     // +1 next, -1 back, 0 cancel
  std::string pendingRelease_;  // key of a dialog to release before the next binding
  std::string dialogKey_;       // key of the dialog "Display Dialog" showed last
  uint32_t lastPump_ = 0;

  // Pumps window messages (used by long scans too).
  void Pump();

  // Something this run did may have changed what the installer cache folders are
  // derived from (the cache registration, the uninstall entry): the loop head
  // computes ENGINECACHE and UNINSTALLLINK again before the next command. Commands
  // not registered as working on variables only count as such by themselves.
  void MachineStateChanged() { ++machineEpoch_; }

 private:
  enum class Start { Run, Stop, CompileFailed, LanguageCancelled };
  Start StartRun();
  void Bootstrap();
  void SetInitializationVariables();
  void LoopHead();
  void SkipBlocks();
  bool IsSkippable(size_t index) const;
  bool Fetch();
  void Dispatch();
  void ReportRunTimeError(const std::string& text);
  void EndOfRun();
  void RefreshLoopHeadValues(bool secondMoved);
  void RefreshEngineSettings();
  void ApplyOverrideCache();
  void RecomputeCacheVariables();
  void RefreshCancelAndProgress();
  std::string CacheFolderFor(bool allUsers);
  std::string DataFilePath(const std::string& cacheFolder) const;
  void LoadDataFile();
  bool RemovableMediaGone();

  const CompiledScript& script_;
  TVariableManager& vars_;
  Session& session_;
  EngineHost& host_;
  RunServices& services_;
  CommandTable commands_;
  bool ended_ = false;

  // Dispatch, resolved once per distinct command name (CommandNameList::Id).
  struct ResolvedName {
    const CommandHandler* handler = nullptr;
    bool plugin = false;
    bool variablesOnly = false;
    bool ignore = false;  // "Ignore": skipped like a disabled command
  };
  std::vector<ResolvedName> resolved_;
  const ResolvedName& Resolve(uint32_t id);

  // Loop-head values, each computed again only when its inputs changed (see
  // derived_values.h): the watched generation says whether any input or kept
  // variable was touched, the clock's second and the machine epoch cover the rest.
  uint64_t seenWatched_ = 0;
  uint64_t seenSecond_ = 0;
  uint64_t machineEpoch_ = 1;
  uint64_t seenMachineEpoch_ = 0;
  uint64_t seenWatchedAtFetch_ = 0;
  bool overrideRetry_ = false;  // a failed override whose variable could not be cleared
  VariableInputs loggedInput_, silentInput_, titleInput_, logoInput_, overrideInput_, languageInput_;
  VariableInputs cacheInputs_, cancelInputs_, progressInputs_;
  KeptVariable date_, time_, uninstallLink_, engineCache_, abort_;
  std::string dateText_, timeText_;
  bool progressWasShown_ = false;
  std::string uninstallLinkValue_, engineCacheValue_;

  // Run values the bootstrap step sets.
  std::string productCode_;
  std::string revisionCode_;
  std::string title_;
  std::string defaultTarget_;
  bool instanceFile_ = false;
  std::string lastOverrideCache_;
  std::string loadedLanguage_ = "ZILCH";
  std::string lastProgressText_;
  int lastProgress_ = -1;
  std::string singleInstanceMarker_;
  // The current command's GUID, copied out of the script when first asked for.
  mutable std::string currentGuid_;
  mutable size_t currentGuidIndex_ = SIZE_MAX;
};

}  // namespace qm
