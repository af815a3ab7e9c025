// "Run Light Mode Setup": a light-mode setup file holds only what is appended to
// a setup program. The engine puts its own program in front of it for the time
// of the run: the joined file takes the setup file's name (the original waits
// beside it with ".nox" appended), and the archive library is copied beside it
// when that folder has none. Afterwards everything is put back as it was: the
// joined file and the copied library go and the original gets its name back,
// on every way out. A setup still running when its command ends (the command
// did not wait, or the user cancelled) is put back once it has ended, or at the
// end of the run, when it is waited for a while at most: the engine's own end
// must not hang on a program it was not asked to wait for. An original that
// cannot get its name back is reported: a later run refuses to touch it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/process_platform.h"

namespace qm {

struct LightModeFiles {
  std::string setup;          // the named file; the joined setup while it runs
  std::string original;       // where the original waits: setup + ".nox"
  std::string copiedLibrary;  // the archive library copied beside it, or empty
};

// Joins the engine and the setup file and copies the library. Empty optional
// when any step fails; nothing is changed then.
std::optional<LightModeFiles> PrepareLightMode(ProcessPlatform& platform, const std::string& setup);

// Puts the files back. True when the original has its name again.
bool RestoreLightMode(ProcessPlatform& platform, const LightModeFiles& files);

// How long the end of a run waits for light-mode setups still running, all of
// them together, before it puts their files back all the same.
inline constexpr unsigned kLightModeEndWaitMs = 10000;

// What a failed restore says: the original waits under another name.
std::string LightModeRestoreFailure(const LightModeFiles& files);

// Light-mode setups whose program outlived their command.
class PendingLightModeRuns {
 public:
  void Add(LightModeFiles files, std::shared_ptr<RunningProgram> program);
  // Restores the files of every run whose program has ended; with waitMs, waits
  // that long at most for the others to end and then restores theirs too (a
  // file still in use moves aside). Answers the failures of the restores.
  std::vector<std::string> Settle(ProcessPlatform& platform, unsigned waitMs);
  bool Empty() const { return runs_.empty(); }

 private:
  struct Run {
    LightModeFiles files;
    std::shared_ptr<RunningProgram> program;
  };
  std::vector<Run> runs_;
};

}  // namespace qm
