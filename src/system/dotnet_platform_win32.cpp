/*
 * Implements the Windows side of the .NET commands. Folder lookups and file checks go straight to
 * the system, tool runs pass through the owned Win32ToolRunner, and assembly tables come from
 * ReadPackageAssemblies. WriteRemovalTool unpacks the removal tool from the program's resources
 * and creates a fresh folder for it below the support folder, or below the temp folder when none
 * is given. It writes the program there next to its generated .config file, and any failing step
 * throws ScriptError.
 */
#include "system/dotnet_platform_win32.h"

#include <windows.h>

#include "script/script_error.h"
#include "script/text.h"
#include "system/helper_libraries_win32.h"
#include "system/package_assemblies_win32.h"
#include "system/removal_tool_config.h"
#include "win32/files.h"
#include "win32/fresh_folder.h"

namespace qm {

namespace {

// GetTempPathA returns the length without the terminator, or a larger needed size when the buffer
// is too small; zero or anything above MAX_PATH gives an empty string.
std::string TempFolder() {
  char buffer[MAX_PATH + 1] = {};
  DWORD n = ::GetTempPathA(MAX_PATH, buffer);
  return n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string();
}

}  // namespace

std::string Win32DotNetPlatform::WindowsFolder() {
  char buffer[MAX_PATH] = {};
  UINT n = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  // A result of MAX_PATH or more means the buffer was too small, so only shorter results count;
  // the trailing backslash lets callers append names directly.
  return n > 0 && n < MAX_PATH ? WithTrailingBackslash(buffer) : std::string();
}

bool Win32DotNetPlatform::FileExists(const std::string& path) { return win32::FileExists(path); }

int Win32DotNetPlatform::RunTool(const ToolRun& run, const std::function<void()>& pump) {
  return runner_.Run(run, pump);
}

std::vector<PackageAssembly> Win32DotNetPlatform::PackageAssemblies(const std::string& package) {
  return ReadPackageAssemblies(package);
}

std::string Win32DotNetPlatform::WriteRemovalTool(const std::string& supportFolder, const RemovalTool& tool) {
  std::string image = ProgramResource(kRemovalToolResource);
  if (image.empty()) throw ScriptError("The assembly removal tool is missing from this setup program.");
  std::string parent = supportFolder.empty() ? TempFolder() : supportFolder;
  std::optional<std::string> folder = win32::CreateFreshFolder(parent, "gactool");
  // When no folder can be created the command fails here instead of writing the tool anywhere
  // else.
  if (!folder) throw ScriptError("Cannot create a folder for the assembly removal tool in \"" + parent + "\"");
  std::string program = *folder + std::string(tool.program);
  // The program image and then its .config, which carries the runtime from RemovalToolConfig, are
  // written in that order; the first failed write throws, so the second file is not written.
  for (const auto& [path, data] : {std::pair{program, image},
                                   std::pair{program + ".config", RemovalToolConfig(tool.runtime)}}) {
    if (!win32::CreateNewFile(path, data)) throw ScriptError("Cannot write the file \"" + path + "\"");
  }
  return program;
}

}  // namespace qm
