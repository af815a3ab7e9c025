// The .NET Framework's registry facts, read from the system.
#pragma once

#include "system/dotnet_framework.h"

namespace qm {

class Win32FrameworkRegistry : public FrameworkRegistry {
 public:
  std::string InstallRoot() override;
  bool PolicyKeyExists(std::string_view policy) override;
};

// The process's framework locator over the system's registry.
FrameworkLocator& SystemFrameworkLocator();

}  // namespace qm
