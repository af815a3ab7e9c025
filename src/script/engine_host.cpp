/*
 * Supplies EngineHost's portable defaults for the clock, process exit and file-system services
 * over std::chrono, std::exit and std::filesystem, while the machine facts keep their header
 * defaults. The file and folder calls use error_code overloads, so a failure becomes a false
 * result or nothing instead of an exception. RunPlugin reports the command as not available.
 */
#include "script/engine_host.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "script/interpreter.h"
#include "script/script_error.h"
#include "script/whole_file.h"

namespace qm {

namespace fs = std::filesystem;

uint32_t EngineHost::TickCount() {
  using namespace std::chrono;
  // Milliseconds of the steady clock truncated to 32 bits, so the value wraps; callers compare
  // ticks by unsigned subtraction, which stays correct across the wrap.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t EngineHost::ClockSecond() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

void EngineHost::ExitProcess(int code) { std::exit(code); }

bool EngineHost::FolderExists(const std::string& path) {
  std::error_code ec;
  // An empty path is false before any file-system call; a path that cannot be inspected also reads
  // as false.
  return !path.empty() && fs::is_directory(fs::path(path), ec);
}

bool EngineHost::FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

bool EngineHost::CreateEmptyFile(const std::string& path) {
  return CreateOrTruncateFile(path);
}

void EngineHost::RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(fs::path(path), ec);
}

bool EngineHost::ForceFolder(const std::string& path, std::vector<std::string>& created) {
  std::error_code ec;
  fs::path target(path);
  std::vector<fs::path> missing;
  // Collects the target and each missing ancestor, innermost first; the walk stops at an existing
  // folder, at an empty path, or at a root, whose parent is itself.
  for (fs::path p = target; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Folders are created outermost first; the first failure stops the walk, and only folders
    // actually created are reported.
    if (!fs::create_directory(*it, ec)) break;
    created.push_back(it->string());
  }
  // The result is judged by what exists afterwards, so a folder that appeared by other means also
  // counts as success.
  return fs::is_directory(target, ec);
}

void EngineHost::RemoveFolder(const std::string& path) {
  std::error_code ec;
  fs::remove(fs::path(path), ec);
}

void EngineHost::DeleteTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(fs::path(path), ec);  // removes links themselves, not their targets
}

bool EngineHost::AcquireInstance(const std::string& markerPath) {
  if (FileExists(markerPath)) return false;
  CreateEmptyFile(markerPath);  // a failure to create the mark is ignored
  return true;
}

void EngineHost::ReleaseInstance(const std::string& markerPath) { RemoveFile(markerPath); }

void RunServices::RunPlugin(Interpreter& interpreter) { CommandNotAvailable(interpreter); }

}  // namespace qm
