// The IIS 7 back end of the engine: the setup's own administration libraries,
// written out at the first operation that needs them and loaded for each call
// (nothing of a library survives from one call to the next).
#pragma once

#include <string>

#include "system/helper_libraries_win32.h"
#include "system/iis_administration.h"

namespace qm {

class IisLibraryClient : public IisAdministration {
 public:
  explicit IisLibraryClient(HelperLibraries& libraries) : libraries_(libraries) {}

  // The support folder of the run, in which the libraries' own folder is made.
  void SetSupportFolder(const std::string& folder) { supportFolder_ = folder; }
  // Writes both libraries unless this run has; a failure is a ScriptError.
  void EnsureWritten();

  std::string SiteList() override;
  int32_t SiteIndex(const std::string& description) override;
  std::optional<std::string> GetProperty(const IisPropertyAddress& address) override;
  bool SetProperty(const IisPropertyAddress& address, const std::string& value) override;
  bool CreateSite(const IisSiteSpec& site) override;
  bool CreateFolder(const IisFolderSpec& folder) override;
  bool DeleteSite(int32_t siteIndex) override;
  bool DeleteFolder(int32_t siteIndex, const std::string& folder) override;
  bool ControlSite(int32_t siteIndex, int32_t action) override;
  std::string AnonymousUser() override;

 private:
  template <typename F, typename R, typename Call>
  R WithFunction(bool extended, const char* name, R failure, Call call);

  HelperLibraries& libraries_;
  std::string supportFolder_;
  std::string plain_;
  std::string extended_;
};

}  // namespace qm
