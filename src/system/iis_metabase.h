// The metabase back end (servers before IIS 7): the IIS namespace of the directory
// service interfaces, reached by late-bound automation. Every operation starts from
// the web service object of the host ("IIsWebService" host/w3svc); any automation
// failure makes it fail with its failure value.
#pragma once

#include <string>

#include "system/iis_administration.h"
#include "system/iis_automation.h"

namespace qm {

class IisMetabase : public IisAdministration {
 public:
  IisMetabase(AutomationFactory& factory, std::string host) : factory_(factory), host_(std::move(host)) {}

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

  // The lowest site index from 1 up that no site uses; -1 when the web service
  // cannot be reached.
  int32_t FirstFreeSiteIndex();

 private:
  AutomationRef WebService();
  AutomationRef PropertyObject(const IisPropertyAddress& address);

  AutomationFactory& factory_;
  std::string host_;
};

// The metabase name of a virtual folder below a site: "Root" or "Root/" + folder.
std::string MetabaseFolderPath(const std::string& folder);

}  // namespace qm
