// The assemblies a Windows Installer package installs: the name and version of each
// component's assembly, read from the package's assembly tables.
#pragma once

#include <string>
#include <vector>

#include "system/dotnet_tools.h"

namespace qm {

// Empty when the package cannot be opened, lists no assemblies, or its names and
// versions do not pair up.
std::vector<PackageAssembly> ReadPackageAssemblies(const std::string& package);

}  // namespace qm
