// The IIS back ends of the Windows build: the version test from the server's setup
// key, the administration libraries written from the program's resources, the
// metabase through automation, and the ASP.NET registration tool run through the
// shell.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "system/helper_libraries_win32.h"
#include "system/iis_automation_win32.h"
#include "system/iis_commands.h"
#include "system/iis_library_client_win32.h"
#include "system/iis_metabase.h"

namespace qm {

class Win32IisServices : public IisServices {
 public:
  explicit Win32IisServices(HelperLibraries& libraries) : library_(libraries) {}

  // The run's support folder, where the libraries' folder is made.
  void SetSupportFolder(const std::string& folder) { library_.SetSupportFolder(folder); }

  bool Iis7OrLater() override;
  IisAdministration& Library() override;
  IisAdministration& Metabase(const std::string& host) override;
  std::string WindowsFolder() override;
  void RunTool(const std::string& program, const std::string& arguments, const std::string& folder) override;

 private:
  IisLibraryClient library_;
  Win32Automation automation_;
  std::unique_ptr<IisMetabase> metabase_;
};

}  // namespace qm
