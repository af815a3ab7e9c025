// What the variable commands need from the operating system: the environment,
// temporary files and the file system's view of paths. The engine implements it
// over Win32 (variable_platform_win32.cpp); tests use small fakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm {

class VariablePlatform {
 public:
  virtual ~VariablePlatform() = default;

  // Replaces every %NAME% of a defined environment variable by its value; other
  // text stays as written.
  virtual std::string ExpandEnvironment(const std::string& text) = 0;
  // Every "name=value" entry of the process environment, in block order.
  virtual std::vector<std::string> EnvironmentEntries() = 0;
  // Creates a new empty file with a unique name in folder and returns its full
  // path; empty optional on failure, with the reason in error.
  virtual std::optional<std::string> CreateTempFile(const std::string& folder, const std::string& prefix,
                                                    std::string& error) = 0;

  // The absolute form of a path (empty when it cannot be resolved).
  virtual std::string FullPath(const std::string& path) = 0;
  // Whether a file or folder exists at path.
  virtual bool Exists(const std::string& path) = 0;
  // The short (8.3) form of an existing path; empty on failure.
  virtual std::string ShortPath(const std::string& path) = 0;
  // The name the file system stores for the last component of path (its letter
  // case and long form); empty when it cannot be found.
  virtual std::string StoredName(const std::string& path) = 0;
};

#ifdef _WIN32
// The platform of the Windows build (one for the process).
VariablePlatform& SystemVariablePlatform();
#endif

}  // namespace qm
