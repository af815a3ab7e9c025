// Libraries the setup carries inside its own program file (data resources) and
// writes out when a command first needs them: the IIS administration libraries and
// the Games Explorer library. They go into a folder this run creates for them
// inside its support folder, never into a place that exists already, so a library
// planted there beforehand can never be the one loaded; the files and the folder
// are removed when the owner goes (at the end of the run).
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace qm {

class HelperLibraries {
 public:
  HelperLibraries() = default;
  HelperLibraries(const HelperLibraries&) = delete;
  HelperLibraries& operator=(const HelperLibraries&) = delete;
  ~HelperLibraries();

  // The file of a data resource of this program, written once per run under
  // fileName; empty when it cannot be written.
  std::string Write(const std::string& supportFolder, const char* resource, const std::string& fileName);
  // The run's folder for the libraries; empty before the first library is written.
  std::string Folder() const;

 private:
  bool MakeFolder(const std::string& supportFolder);

  mutable std::mutex lock_;
  std::string folder_;
  std::map<std::string, std::string> written_;  // resource -> path
};

// The helper program or library packed into a data resource of the running
// program, unpacked; empty when it has none or its data is damaged.
std::string ProgramResource(const char* name);

}  // namespace qm
