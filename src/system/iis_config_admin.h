// The inside of the setup's IIS 7 administration libraries: each exported function
// of the libraries is one operation here, worked against the configuration system.
// Sites are addressed by their id; their configuration path is the host's path
// followed by the site's name and the folder.
#pragma once

#include <cstdint>
#include <string>

#include "system/iis_administration.h"
#include "system/iis_config.h"

namespace qm {

class IisConfigAdministration {
 public:
  IisConfigAdministration(IisConfigSystem& config, IisCommandRunner& runner, std::string windowsFolder)
      : config_(config), runner_(runner), windowsFolder_(std::move(windowsFolder)) {}

  // A property read: the value, or (not ok) the reason it could not be read.
  struct Reading {
    bool ok = false;
    std::string text;
  };

  std::string SiteList();
  int32_t SiteIndex(const std::string& description);
  // Application settings ("appSettings", key = name) of a site's folder.
  Reading GetSetting(int32_t site, const std::string& folder, const std::string& name);
  bool SetSetting(int32_t site, const std::string& folder, const std::string& name, const std::string& value);
  // Metabase property names through the location table.
  Reading GetProperty(int32_t site, const std::string& folder, const std::string& name);
  bool SetProperty(int32_t site, const std::string& folder, const std::string& name, const std::string& value);
  bool CreateSite(const IisSiteSpec& site);
  bool CreateFolder(const IisFolderSpec& folder);
  bool DeleteFolder(int32_t site, const std::string& folder);
  bool DeleteSite(int32_t site);
  bool ControlSite(int32_t site, int32_t action);
  std::string AnonymousUser();
  // The site's run-time state (1 starting, 2 started, 3 stopping, 4 stopped); -1
  // when it cannot be read.
  int32_t SiteState(int32_t site);

 private:
  IisConfigSystem& config_;
  IisCommandRunner& runner_;
  std::string windowsFolder_;
};

// The message of a property name that is no application setting.
inline constexpr const char* kIisPropertyNotFound = "IISProperty not found";

// Seconds as the configuration system writes a time span ("[d.]hh:mm:ss").
std::string IisTimeSpan(int64_t seconds);

}  // namespace qm
