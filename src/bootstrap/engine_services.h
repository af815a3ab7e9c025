// The engine's implementation of the services the interpreter takes from the other
// subsystems. Each subsystem plugs in here as it arrives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bootstrap/engine_languages.h"
#include "commands/component_store.h"
#include "script/interpreter.h"

namespace qm::native {
class Win32NativeEngine;
class ApplyChangesSteps;
}
namespace qm::msi {
class Win32MsiEngine;
}

namespace qm {

// The lists kept beside the data file in the installer cache.
struct CacheLists {
  std::vector<std::string> previousPins;  // base name + ".lnk": the last run's pin list
  std::vector<std::string> parameters;    // base name + ".par"
};

class EngineServices : public RunServices {
 public:
  EngineServices(TVariableManager& vars, Session& session, TComponentStore& components = Components());
  ~EngineServices() override;
  // The run these services serve; set once the interpreter exists, before it runs.
  // The component store starts the run empty but for the sizes the setup was built
  // with and the predefined component.
  void Attach(Interpreter& interpreter);

  std::string CacheBase(bool allUsers) override;
  bool WizardFetch(Interpreter& interpreter) override;
  bool ProgressShown() override;
  void RefreshProgress(const std::string& text, int percent) override;
  void FinalCleanup() override;
  void RunPlugin(Interpreter& interpreter) override;
  // A command that ends the script after a cancel or failure (ABORTONERROR):
  // the native engine rolls back what it did, when that is allowed.
  void RollBackAfterCancel() override;
  void LoadDataFile(const std::string& path) override;
  void LoadUpgradeData(const std::string& installedPackageCode) override;
  void PrepareFeature(size_t index, const std::string& header) override;
  bool NativelyInstalled() override;
  std::string NativeOldLog() override;
  bool PrepareNativeLogBase(const std::string& base) override;
  void FlushNativeLog() override;
  void DefinePredefinedComponent() override;
  void AddSelectedComponentSizes() override;
  void ResetDiskSpace() override;
  void LoadCacheLists(const std::string& dataFileBase) override;
  // Languages (bootstrap/engine_languages.h).
  std::optional<std::string> ChooseLanguage(const CompiledScript& script) override { return languages_.Choose(script); }
  bool LoadLanguage(const std::string& language) override { return languages_.Load(language); }
  void SetCurrentLanguage(const std::string& language) override { languages_.SetCurrent(language); }
  std::string Translate(std::string_view key, int n, const std::string& text) override {
    return languages_.TranslateText(key, n, text);
  }
  std::optional<std::string> ProductLanguage() override { return languages_.ProductLanguage(); }
  // The end of a run's cache work: the cache folder hidden and compressed as set, and
  // the data file written when variables are persisted.
  void WriteCacheData() override;
  void CloseApplyChanges(Interpreter& interpreter, bool install, bool uninstall, bool nativeEngine,
                         const std::string& newInstancePackage) override;

  // What start-up does once the interpreter has returned: drops the cached sources a
  // layout-2 setup is built not to keep, then WriteCacheData; the files the native
  // engine kept for a rollback go (the run stands).
  void FinishRun();

  // This run's installer cache folder; empty when it has none (see
  // InstallerCacheFolder).
  std::string CacheFolder();
  const CacheLists& Lists() const { return lists_; }

 private:
  TVariableManager& vars_;
  Session& session_;
  TComponentStore& components_;
  // The data file at path: in full, or keeping its component sections.
  void WriteDataFileTo(const std::string& path, bool full);

  Interpreter* run_ = nullptr;
  CacheLists lists_;
  EngineLanguages languages_{vars_, session_};
  std::unique_ptr<native::ApplyChangesSteps> closing_;
  std::unique_ptr<native::Win32NativeEngine> native_;
  std::unique_ptr<msi::Win32MsiEngine> msi_;
};

// The dispatch table of this build: every built-in name, with the handlers of the
// command families this build contains.
CommandTable BuildCommandTable();

}  // namespace qm
