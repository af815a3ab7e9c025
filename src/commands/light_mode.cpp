#include "commands/light_mode.h"

#include <algorithm>
#include <chrono>

#include "script/text.h"

namespace qm {

namespace {

constexpr const char* kLibraryName = "zyr.lib";
constexpr const char* kOriginalSuffix = ".nox";
constexpr const char* kJoinedSuffix = ".to";

// Deletes a file of ours. One that cannot go yet (still in use) moves aside,
// so that its name is free now, and is deleted when the system restarts: a
// deletion at restart is only ever asked for under a name nobody else uses.
void Remove(ProcessPlatform& platform, const std::string& path) {
  if (platform.RemoveFile(path)) return;
  std::string aside = path + kJoinedSuffix;
  if (platform.RenameFile(path, aside)) platform.DeleteAtRestart(aside);
}

}  // namespace

std::optional<LightModeFiles> PrepareLightMode(ProcessPlatform& platform, const std::string& setup) {
  LightModeFiles files;
  files.setup = setup;
  files.original = setup + kOriginalSuffix;
  std::string joined = setup + kJoinedSuffix;
  // An original already waiting under ".nox" means an earlier run did not end
  // cleanly: which file is which cannot be told, so neither is touched.
  if (platform.FileExists(files.original) || !platform.FileExists(setup)) return std::nullopt;

  std::optional<std::string> engine = platform.EngineImage();
  std::optional<std::string> content = platform.ReadFile(setup);
  if (!engine || !content) return std::nullopt;
  if (!platform.CreateNewFile(joined, *engine + *content)) return std::nullopt;
  if (!platform.RenameFile(setup, files.original)) {
    platform.RemoveFile(joined);
    return std::nullopt;
  }
  if (!platform.RenameFile(joined, setup)) {
    platform.RenameFile(files.original, setup);
    platform.RemoveFile(joined);
    return std::nullopt;
  }

  // The library goes beside the setup only where there is none: one that is
  // there already (the engine's own, when the setup lies beside the engine) is
  // not ours to replace or remove.
  std::string folder = ExtractFileDir(setup);
  std::string library = folder + kLibraryName;
  if (!platform.SameFolder(folder, platform.EngineFolder()) && !platform.FileExists(library) &&
      platform.CopyToNewFile(platform.EngineFolder() + kLibraryName, library))
    files.copiedLibrary = library;
  return files;
}

bool RestoreLightMode(ProcessPlatform& platform, const LightModeFiles& files) {
  if (!files.copiedLibrary.empty()) Remove(platform, files.copiedLibrary);
  Remove(platform, files.setup);
  return platform.RenameFile(files.original, files.setup);
}

void PendingLightModeRuns::Add(LightModeFiles files, std::shared_ptr<RunningProgram> program) {
  runs_.push_back({std::move(files), std::move(program)});
}

std::string LightModeRestoreFailure(const LightModeFiles& files) {
  return "Run Light Mode Setup could not give \"" + files.setup + "\" its name back: the original is \"" +
         files.original + "\".";
}

std::vector<std::string> PendingLightModeRuns::Settle(ProcessPlatform& platform, unsigned waitMs) {
  std::vector<Run> left;
  std::vector<std::string> failures;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (Run& run : runs_) {
    if (run.program && !run.program->Ended()) {
      if (waitMs == 0) {
        left.push_back(std::move(run));
        continue;
      }
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      run.program->WaitForEnd(static_cast<unsigned>(std::max<long long>(remaining, 0)));
    }
    if (!RestoreLightMode(platform, run.files)) failures.push_back(LightModeRestoreFailure(run.files));
  }
  runs_ = std::move(left);
  return failures;
}

}  // namespace qm
