// Shell links (".lnk" files) written through the shell's link object.
#pragma once

#include <string>

namespace qm::win32 {

struct ShellLink {
  std::string path;  // the .lnk file
  std::string target;
  std::string workingFolder;
  std::string arguments;
  std::string description;
  int showCommand = 1;  // SW_SHOWNORMAL
  std::string iconFile;
  int iconIndex = 0;
};

// Creates or replaces the link; empty on success, else the failure's text.
// Callable on any thread (COM is set up for the call when the thread lacks it).
std::string SaveShellLink(const ShellLink& link);

// The target a link points at, or "" when it cannot be read.
std::string ShellLinkTarget(const std::string& path);

}  // namespace qm::win32
