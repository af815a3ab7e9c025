// The .NET registration commands: "Register Assembly" (regasm), "Generate Native
// Images" (ngen), "Run .NET Installer Class" (installutil) and "Remove Assemblies"
// (the setup's own assembly-removal tool). Each tries the framework versions newest
// first and stops at the first tool that exits with 0; a tool that is not there
// counts as -1. What the commands run is decided here; the tools run through a
// DotNetPlatform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "system/tool_run.h"

namespace qm {

// The argument text of regasm: switches, the assembly in quotes, "/silent".
// Nothing when the assembly text holds a double quote.
std::optional<std::string> RegasmArguments(std::string_view assembly, bool registering, bool codebase);
// ngen of 4.0 and 2.0 ("install"/"uninstall"), and of 1.1 (nothing/"/delete").
std::optional<std::string> NgenArguments(std::string_view assembly, bool install, bool version11);
// installutil: nothing (install) or "/u", a blank, the assembly in quotes.
std::optional<std::string> InstallUtilArguments(std::string_view assembly, bool install);
// The removal of one assembly of the package: "/u", a blank and name + ",Version=" +
// version in quotes.
std::optional<std::string> RemovalArguments(std::string_view name, std::string_view version);

// Where an assembly given by its display name ("Name, Version=1.0.0.0,
// Culture=neutral, PublicKeyToken=...") would lie in the global assembly cache
// below the Windows folder, in the order the caches are searched. Empty when the
// text is no display name.
std::vector<std::string> GlobalCachePaths(std::string_view windowsFolder, std::string_view displayName);

// An assembly of the setup's Windows Installer package.
struct PackageAssembly {
  std::string name;
  std::string version;
  bool operator==(const PackageAssembly&) const = default;
};

// The setup's removal tool, written for one runtime version: the program name it is
// written as and the framework version it binds to.
struct RemovalTool {
  std::string_view program;
  std::string_view runtime;
};
inline constexpr RemovalTool kRemovalTool4{"zgacy.exe", "v4.0.30319"};
inline constexpr RemovalTool kRemovalTool2{"zgac.exe", "v2.0.50727"};

class DotNetPlatform {
 public:
  virtual ~DotNetPlatform() = default;
  // The Windows folder with a trailing backslash.
  virtual std::string WindowsFolder() = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual int RunTool(const ToolRun& run, const std::function<void()>& pump) = 0;
  // The assemblies the package lists (name and version of each); empty when it
  // lists none or cannot be read.
  virtual std::vector<PackageAssembly> PackageAssemblies(const std::string& package) = 0;
  // Writes the removal tool into a new folder that this call creates below
  // supportFolder; returns the program's path. A file that cannot be written is a
  // run-time error (ScriptError).
  virtual std::string WriteRemovalTool(const std::string& supportFolder, const RemovalTool& tool) = 0;
};

void RegisterDotNetCommands(CommandTable& table, DotNetPlatform& platform);

}  // namespace qm
