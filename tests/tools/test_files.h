// Small helpers for the builder tests: a temporary folder that cleans up after
// itself, whole-file reads and writes, a minimal project header, a fake stub.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "builder/build.h"

namespace qm::builder::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// The [project] lines every source needs, then "[script]": 5 lines, so the first
// line after it is line 6 in messages.
extern const std::string kProjectHeader;
constexpr int kProjectHeaderLines = 5;
extern const std::string kProductCode;

// A minimal 32-bit PE image of the given total size whose one section ends at the
// end of the file, the way a stripped engine build ends.
std::string FakeStub(size_t size = 1024);

// Options that build source into folder/out with a fake stub and archive library,
// which are written into folder ("stub.exe" and "zyr.lib", content "zyr").
BuildOptions FakeEngineOptions(const std::filesystem::path& folder, const std::filesystem::path& source);

// Entry name -> content of a 7z archive, read back with libarchive; folders map
// to "<dir>". Failures are reported as test failures.
std::map<std::string, std::string> ReadArchive(const std::filesystem::path& path);

// Whether a program can be started (e.g. "7zz"), for tests that use it as an oracle.
bool HaveProgram(const std::string& name);
// Runs a shell command, returns its exit status and fills output with stdout+stderr.
int RunCommand(const std::string& command, std::string& output);

}  // namespace qm::builder::test
