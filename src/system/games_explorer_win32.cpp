/*
 * Runs each Games Explorer call on a TGameUX worker of its own. Run writes the library through
 * HelperLibraries, which writes it once per run. The worker then loads the library, looks up the
 * ANSI export by name and calls it through the lambda that Install or Uninstall supplies. When any
 * of these steps does not happen, the result stays kGamesExplorerMissing.
 */
#include "system/games_explorer_win32.h"

#include <windows.h>

#include <functional>
#include <memory>

#include "ui/workers/worker_wait.h"
#include "win32/handles.h"

namespace qm {

namespace {

using InstallFn = HRESULT(WINAPI*)(const char*, const char*, int);
using UninstallFn = HRESULT(WINAPI*)(const char*);

// One Games Explorer call: the library loaded, its function called and the
// library unloaded again, on the worker's own thread.
class TGameUX : public ui::TWorkerThread {
 public:
  TGameUX(std::string library, std::string function, std::function<uint32_t(FARPROC)> call)
      : library_(std::move(library)), function_(std::move(function)), call_(std::move(call)) {}

  uint32_t Result() const { return result_; }

 protected:
  void Execute() override {
    // An empty path means the library could not be written, so the result stays
    // kGamesExplorerMissing.
    if (library_.empty()) return;
    win32::Library library = win32::Library::Load(library_.c_str());
    FARPROC function = library ? ::GetProcAddress(library.get(), function_.c_str()) : nullptr;
    // A library that fails to load or lacks the export leaves call_ uncalled.
    if (function) result_ = call_(function);
  }

 private:
  std::string library_;
  std::string function_;
  std::function<uint32_t(FARPROC)> call_;
  uint32_t result_ = kGamesExplorerMissing;
};

}  // namespace

template <typename F>
uint32_t Win32GamesExplorerHost::Run(const char* function, F call) {
  // A library that cannot be written is absent: the call answers "missing".
  std::string library = libraries_.Write(supportFolder_, kGamesExplorerResource, kGamesExplorerFile);
  auto worker = std::make_shared<TGameUX>(library, function, call);
  // When RunWorker reports failure, the worker's result is not read and the call answers missing.
  if (!ui::RunWorker(worker, silent_)) return kGamesExplorerMissing;
  return worker->Result();
}

uint32_t Win32GamesExplorerHost::Install(const std::string& definitionBinary, const std::string& installFolder,
                                         uint32_t scope) {
  // The strings are captured by value into the call, and the FARPROC goes through void* to reach
  // the InstallFn signature of GameExplorerInstallA.
  return Run("GameExplorerInstallA", [=](FARPROC f) {
    return static_cast<uint32_t>(reinterpret_cast<InstallFn>(reinterpret_cast<void*>(f))(
        definitionBinary.c_str(), installFolder.c_str(), static_cast<int>(scope)));
  });
}

uint32_t Win32GamesExplorerHost::Uninstall(const std::string& definitionBinary) {
  return Run("GameExplorerUninstallA", [=](FARPROC f) {
    return static_cast<uint32_t>(
        reinterpret_cast<UninstallFn>(reinterpret_cast<void*>(f))(definitionBinary.c_str()));
  });
}

}  // namespace qm
