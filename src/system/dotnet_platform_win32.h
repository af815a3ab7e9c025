// The .NET commands' side of the system: the Windows folder, the tool run, the
// package's assembly tables and the setup's own removal tool, which travels inside
// the setup program as a resource.
#pragma once

#include "system/dotnet_tools.h"
#include "system/tool_runner_win32.h"

namespace qm {

// The resource of the setup program that holds the removal tool.
inline constexpr char kRemovalToolResource[] = "QMGACTOOL";

class Win32DotNetPlatform : public DotNetPlatform {
 public:
  std::string WindowsFolder() override;
  bool FileExists(const std::string& path) override;
  int RunTool(const ToolRun& run, const std::function<void()>& pump) override;
  std::vector<PackageAssembly> PackageAssemblies(const std::string& package) override;
  std::string WriteRemovalTool(const std::string& supportFolder, const RemovalTool& tool) override;

 private:
  Win32ToolRunner runner_;
};

}  // namespace qm
