// The command line handed to Windows Installer for each kind of run: every
// property followed by one blank; the source folders quoted only when their
// short forms could not be had or still hold a blank.
#pragma once

#include <string>
#include <vector>

#include "msi/installer_state.h"

namespace qm::msi {

enum class RunKind {
  Install,    // Apply Changes with the install flag
  Neither,    // Apply Changes with neither flag: the package is applied again
  Uninstall,  // Apply Changes with the uninstall flag
  Patch,      // Apply Patch
};

struct CommandLineInput {
  RunKind kind = RunKind::Install;
  bool allUsers = false;               // ALLUSERS is exactly "TRUE"
  bool disableRollback = false;        // KUVO_DISABLE_ROLLBACK
  bool disableRestartManager = false;  // KUVO_DISABLE_VISTA_RESTART_MANAGER
  bool installed = false;              // the product is installed
  bool advertised = false;             // the cache holds the re-apply mark "__ad"
  bool ntFamily = true;
  std::string target;       // TARGETDIR
  std::string dataFolder;   // short form when available
  std::string msiFolder;    // short form when available, with a trailing backslash
  std::string mediaPath;
  bool quote = false;       // quote the three source values
  std::string setupFolder;  // a patch's source
  bool quoteSetupFolder = false;
  // Properties that carry secrets: given here instead of in the package.
  std::vector<PropertyAssignment> secretProperties;
};

std::string BuildCommandLine(const CommandLineInput& input);

// Whether the run goes through the package handle (removal on a system outside
// the NT family) instead of the install call.
bool UsesPackageHandle(const CommandLineInput& input);

// A property value in double quotes, its own double quotes doubled.
std::string Quoted(const std::string& value);

}  // namespace qm::msi
