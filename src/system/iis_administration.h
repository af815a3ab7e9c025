// Administration of the web server: the operations the IIS commands need, as one
// interface with two implementations chosen per call: the metabase through late-bound
// automation (servers before IIS 7, iis_metabase.h) and the setup's own
// administration libraries (IIS 7 and later, iis_library_client_win32.h).
//
// Every operation answers with its failure value instead of reporting: an empty
// site list, site index 0, no property value, false, an empty user name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

// The values of "Create IIS Site", in parameter order.
struct IisSiteSpec {
  std::string description;
  std::string siteIndex;  // as written: the metabase takes the first free index when it is no number
  std::string ipAddress;
  std::string hostHeader;
  std::string port;       // empty: the site's plain binding stays as it is
  std::string sslPort;    // empty: the secure binding stays as it is
  int32_t connectionTimeout = 0;  // seconds
  bool keepAlive = false;
  bool logging = false;
  bool enableAsp = false;
  bool enableExecutables = false;
  bool unlimitedConnections = false;
  bool parameter13 = false;  // passed on, without effect
  int32_t maxConnections = 0;
  int32_t serverSize = 0;
};

// ASP.NET runtime codes of the administration library.
enum class AspNetRuntime : int32_t { None = 0, V11 = 1, V20 = 2, V40 = 4 };

// The values of "Create Virtual Folder".
struct IisFolderSpec {
  std::string folder;      // relative to the site root; empty is the root itself
  int32_t siteIndex = 0;
  std::string physicalPath;
  bool readSource = false;
  bool read = false;
  bool write = false;
  bool directoryBrowsing = false;
  bool logVisits = false;
  bool contentIndexed = false;
  int32_t applicationMode = 0;     // 0 none, 1 in-process, 2 pooled, 3 out-of-process
  std::string applicationPool;     // empty: none
  int32_t executePermission = 0;   // 0 none, 1 scripts, 2 scripts and executables
  AspNetRuntime runtime = AspNetRuntime::None;
  bool defaultDocumentEnabled = false;
  std::string defaultDocuments;    // comma-separated
  std::string documentFooter;
  bool anonymousAccess = false;
  bool windowsAuthentication = false;
  bool basicAuthentication = false;
  std::string mimeMap;             // comma text of extension=type items
};

// Where a property is read or written.
struct IisPropertyAddress {
  bool siteLevel = false;  // the metabase reads the site object instead of the folder's
  bool extended = false;   // the library translates metabase names (iis_property_locations.h)
  int32_t siteIndex = 0;
  std::string folder;
  std::string name;
};

// Site control actions of "Control IIS Site".
enum class IisSiteAction : int32_t { Start = 0, Stop = 1, Pause = 2, Continue = 3 };

class IisAdministration {
 public:
  virtual ~IisAdministration() = default;

  // The site descriptions joined by "$NEWLINE$".
  virtual std::string SiteList() = 0;
  // The index of the first site with this description (exact comparison).
  virtual int32_t SiteIndex(const std::string& description) = 0;
  virtual std::optional<std::string> GetProperty(const IisPropertyAddress& address) = 0;
  virtual bool SetProperty(const IisPropertyAddress& address, const std::string& value) = 0;
  virtual bool CreateSite(const IisSiteSpec& site) = 0;
  virtual bool CreateFolder(const IisFolderSpec& folder) = 0;
  virtual bool DeleteSite(int32_t siteIndex) = 0;
  virtual bool DeleteFolder(int32_t siteIndex, const std::string& folder) = 0;
  virtual bool ControlSite(int32_t siteIndex, int32_t action) = 0;
  // The anonymous user every new site inherits.
  virtual std::string AnonymousUser() = 0;
};

}  // namespace qm
