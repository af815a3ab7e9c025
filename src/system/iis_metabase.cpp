/*
 * Implements IisAdministration over the metabase's late-bound automation objects. Each operation
 * starts from a newly opened web service object and walks down with Open or OpenOrCreate to a
 * server ("IIsWebServer" named by its decimal index) and, where needed, a virtual folder
 * ("IIsWebVirtualDir" under "Root"). Writes are property puts or "Put" calls, and each object's
 * changes are committed with its own SetInfo. Because Open passes on a null parent as null, a
 * chain of lookups can be checked once at its end.
 */
#include "system/iis_metabase.h"

#include "script/comma_text.h"
#include "script/text.h"

namespace qm {

namespace {

using Args = std::vector<AutomationValue>;

// Null when the call failed or its result is not an object.
AutomationRef ObjectOf(const std::optional<AutomationValue>& value) {
  if (!value) return nullptr;
  const AutomationRef* object = value->Object();
  return object ? *object : nullptr;
}

AutomationRef Open(const AutomationRef& parent, const std::string& cls, const std::string& name) {
  // A null parent gives null without a call, so a failed lookup higher up simply propagates down
  // the chain.
  return parent ? ObjectOf(parent->Call("GetObject", {cls, name})) : nullptr;
}

AutomationRef OpenOrCreate(const AutomationRef& parent, const std::string& cls, const std::string& name) {
  // An existing object is reused, so creating something that already exists only rewrites its
  // properties.
  if (AutomationRef object = Open(parent, cls, name)) return object;
  return parent ? ObjectOf(parent->Call("Create", {cls, name})) : nullptr;
}

// Commits the object's pending changes; any result from the call counts as success.
bool SetInfo(const AutomationRef& object) { return object->Call("SetInfo", {}).has_value(); }

// Runs property puts in order; false at the first that fails.
bool SetAll(const AutomationRef& object, const std::vector<std::pair<std::string, AutomationValue>>& values) {
  for (const auto& [name, value] : values)
    if (!object->SetProperty(name, value)) return false;
  return true;
}

// Site objects are named by their decimal index, for example 3 gives "3".
std::string Site(int32_t index) { return std::to_string(index); }

std::optional<std::string> TextProperty(const AutomationRef& object, const std::string& name) {
  std::optional<AutomationValue> value = object->Property(name);
  // A property that is missing, or whose value has no text form, gives nullopt.
  return value ? value->AsText() : std::nullopt;
}

// The web servers among the web service's children.
std::vector<AutomationRef> WebServers(const AutomationRef& service) {
  std::vector<AutomationRef> servers;
  if (!service) return servers;
  // The Class comparison ignores case, and a child with no Class reads as "" and is skipped.
  for (const AutomationRef& child : service->Items().value_or(std::vector<AutomationRef>()))
    if (child && EqualsNoCase(TextProperty(child, "Class").value_or(""), "IIsWebServer")) servers.push_back(child);
  return servers;
}

// A new entry of the folder's MIME map, appended to what it has.
bool AddMimeMapping(AutomationFactory& factory, const AutomationRef& folder, const std::string& item) {
  // For example, ".htm=text/html" gives extension ".htm" and type "text/html". An item without '='
  // is all extension with an empty type.
  size_t equals = item.find('=');
  std::string extension = item.substr(0, equals);
  std::string type = equals == std::string::npos ? std::string() : item.substr(equals + 1);
  // A folder without a map of its own reads as an empty one.
  std::vector<AutomationValue> map;
  if (std::optional<AutomationValue> have = folder->Call("Get", {"MimeMap"}))
    if (const std::vector<AutomationValue>* array = have->Array()) map = *array;
  AutomationRef mapping = factory.Create("MimeMap");
  if (!mapping || !SetAll(mapping, {{"Extension", extension}, {"MimeType", type}})) return false;
  map.emplace_back(mapping);
  // The whole map is put back with the new entry appended, then committed on the folder.
  return folder->Call("Put", {"MimeMap", map}).has_value() && SetInfo(folder);
}

// AppCreate2's process model for an application mode: 1 in-process (0), 2 pooled
// (2), 3 out-of-process (1).
int32_t ProcessModel(int32_t mode) { return mode == 1 ? 0 : mode == 2 ? 2 : 1; }

}  // namespace

std::optional<std::string> AutomationValue::AsText() const {
  // For example, the number 80 gives "80", true gives "True" and an empty value gives "". Any
  // other alternative, such as an array or an object, has no text.
  if (const std::string* text = Text()) return *text;
  if (const int32_t* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  if (const bool* flag = std::get_if<bool>(&value)) return std::string(*flag ? "True" : "False");
  if (std::holds_alternative<std::monostate>(value)) return std::string();
  return std::nullopt;
}

// For example, "" gives "Root" and "shop" gives "Root/shop".
std::string MetabaseFolderPath(const std::string& folder) { return folder.empty() ? "Root" : "Root/" + folder; }

AutomationRef IisMetabase::WebService() {
  // A new namespace object is created for every call; nothing is cached between operations.
  AutomationRef space = factory_.Create("IISNamespace");
  return Open(space, "IIsWebService", host_ + "/w3svc");
}

int32_t IisMetabase::FirstFreeSiteIndex() {
  AutomationRef service = WebService();
  if (!service) return -1;
  int32_t index = 1;
  while (Open(service, "IIsWebServer", Site(index))) ++index;
  return index;
}

std::string IisMetabase::SiteList() {
  std::string list;
  bool first = true;
  for (const AutomationRef& server : WebServers(WebService())) {
    // Descriptions are joined with the literal "$NEWLINE$" marker. A server without a comment adds
    // an empty entry, and no servers give "".
    list += (first ? "" : "$NEWLINE$") + TextProperty(server, "ServerComment").value_or("");
    first = false;
  }
  return list;
}

int32_t IisMetabase::SiteIndex(const std::string& description) {
  for (const AutomationRef& server : WebServers(WebService())) {
    // The comparison is exact and case-sensitive, and the first match wins. A Name that does not
    // parse as a number gives 0, the same as no match.
    if (TextProperty(server, "ServerComment") == description)
      return ParseInt32(TextProperty(server, "Name").value_or("")).value_or(0);
  }
  return 0;
}

AutomationRef IisMetabase::PropertyObject(const IisPropertyAddress& address) {
  AutomationRef site = Open(WebService(), "IIsWebServer", Site(address.siteIndex));
  // Site-level addresses stop at the server object; otherwise the folder's virtual directory is
  // opened under it.
  if (!site || address.siteLevel) return site;
  return Open(site, "IIsWebVirtualDir", MetabaseFolderPath(address.folder));
}

std::optional<std::string> IisMetabase::GetProperty(const IisPropertyAddress& address) {
  AutomationRef object = PropertyObject(address);
  if (!object) return std::nullopt;
  std::optional<AutomationValue> value = object->Call("Get", {address.name});
  return value ? value->AsText() : std::nullopt;
}

bool IisMetabase::SetProperty(const IisPropertyAddress& address, const std::string& value) {
  AutomationRef object = PropertyObject(address);
  // The value is always put as text, whatever type the property has.
  return object && object->Call("Put", {address.name, value}) && SetInfo(object);
}

bool IisMetabase::CreateSite(const IisSiteSpec& spec) {
  AutomationRef service = WebService();
  if (!service) return false;
  std::optional<int32_t> index = ParseInt32(spec.siteIndex);
  // Site-index text that is not a number, including the empty text, means the first free index.
  if (!index) index = FirstFreeSiteIndex();
  AutomationRef site = OpenOrCreate(service, "IIsWebServer", Site(*index));
  if (!site || !site->SetProperty("ServerComment", spec.description)) return false;
  // Bindings take the form "ip:port:host". With an empty IP and host header, port 80 gives ":80:".
  if (!spec.port.empty() &&
      !site->SetProperty("ServerBindings", spec.ipAddress + ":" + spec.port + ":" + spec.hostHeader))
    return false;
  if (!spec.sslPort.empty() &&
      !site->SetProperty("SecureBindings", spec.ipAddress + ":" + spec.sslPort + ":" + spec.hostHeader))
    return false;
  if (!SetAll(site, {{"ConnectionTimeout", spec.connectionTimeout}, {"AllowKeepAlive", spec.keepAlive}})) return false;
  // Logging on sets LogType 1 and clears DontLog; logging off only sets LogType 0.
  bool logged = spec.logging ? SetAll(site, {{"LogType", int32_t{1}}, {"DontLog", false}})
                             : site->SetProperty("LogType", int32_t{0});
  if (!logged) return false;
  // A server that cannot enable the extensions still gets the site.
  if (spec.enableAsp) service->Call("EnableWebServiceExtension", {"ASP"});
  if (spec.enableExecutables) service->Call("EnableExtensionFile", {"*.exe"});
  // The results of the two extension calls are ignored, but committing the service must succeed.
  if ((spec.enableAsp || spec.enableExecutables) && !SetInfo(service)) return false;
  // Unlimited connections are written as -1, and the given maximum is ignored in that case.
  int32_t maxConnections = spec.unlimitedConnections ? -1 : spec.maxConnections;
  return SetAll(site, {{"MaxConnections", maxConnections}, {"ServerSize", spec.serverSize}}) && SetInfo(site);
}

bool IisMetabase::CreateFolder(const IisFolderSpec& spec) {
  AutomationRef service = WebService();
  // site and folder may be null here; OpenOrCreate then returns null and the check below catches
  // it.
  AutomationRef site = Open(service, "IIsWebServer", Site(spec.siteIndex));
  AutomationRef folder = OpenOrCreate(site, "IIsWebVirtualDir", MetabaseFolderPath(spec.folder));
  if (!folder) return false;
  if (!SetAll(folder, {{"Path", spec.physicalPath},
                       {"AccessSource", spec.readSource},
                       {"AccessRead", spec.read},
                       {"AccessWrite", spec.write},
                       {"EnableDirBrowsing", spec.directoryBrowsing},
                       {"DontLog", !spec.logVisits},
                       {"ContentIndexed", spec.contentIndexed}}))
    return false;
  std::string pool = spec.applicationPool;
  if (!pool.empty()) {
    AutomationRef pools = Open(service, "IIsApplicationPools", "AppPools");
    AutomationRef entry = Open(pools, "IIsApplicationPool", pool);
    if (!entry) {
      // A missing pool is created and committed before the folder refers to it.
      entry = pools ? ObjectOf(pools->Call("Create", {"IIsApplicationPool", pool})) : nullptr;
      if (entry && !SetInfo(entry)) entry = nullptr;
    }
    // A pool that cannot be had is left out; the folder is made all the same.
    if (!entry) pool.clear();
  }
  if (!pool.empty() && !folder->SetProperty("AppPoolId", pool)) return false;
  if (spec.applicationMode != 0) {
    // Runs before AppFriendlyName is set, so the name applies to the application just made.
    if (!folder->Call("AppCreate2", {ProcessModel(spec.applicationMode)})) return false;
    if (!folder->SetProperty("AppFriendlyName", spec.folder)) return false;
  }
  // Permission 0 sets neither, 1 allows scripts, and 2 or more allows scripts and executables.
  if (!SetAll(folder, {{"AccessScript", spec.executePermission > 0}, {"AccessExecute", spec.executePermission > 1}}))
    return false;
  if (!SetAll(folder, {{"EnableDefaultDoc", spec.defaultDocumentEnabled}, {"DefaultDoc", spec.defaultDocuments}}))
    return false;
  bool footer = !spec.documentFooter.empty();
  // An empty footer turns footers off, and DefaultDocFooter is left as it was.
  if (!folder->SetProperty("EnableDocFooter", footer)) return false;
  if (footer && !folder->SetProperty("DefaultDocFooter", spec.documentFooter)) return false;
  if (!SetAll(folder, {{"AuthAnonymous", spec.anonymousAccess},
                       {"AuthNTLM", spec.windowsAuthentication},
                       {"AuthBasic", spec.basicAuthentication}}) ||
      !SetInfo(folder))
    return false;
  if (spec.mimeMap.empty()) return true;
  // Each comma-separated item adds one entry, and the loop stops at the first that fails.
  for (const std::string& item : FromCommaText(spec.mimeMap))
    if (!AddMimeMapping(factory_, folder, item)) return false;
  return true;
}

bool IisMetabase::DeleteSite(int32_t siteIndex) {
  AutomationRef service = WebService();
  return service && service->Call("Delete", {"IIsWebServer", Site(siteIndex)});
}

bool IisMetabase::DeleteFolder(int32_t siteIndex, const std::string& folder) {
  AutomationRef site = Open(WebService(), "IIsWebServer", Site(siteIndex));
  return site && site->Call("Delete", {"IIsWebVirtualDir", MetabaseFolderPath(folder)});
}

bool IisMetabase::ControlSite(int32_t siteIndex, int32_t action) {
  // Indexed by action: 0 Start, 1 Stop, 2 Pause, 3 Continue.
  static const char* const kMethods[] = {"Start", "Stop", "Pause", "Continue"};
  AutomationRef site = Open(WebService(), "IIsWebServer", Site(siteIndex));
  // Reading Status is a probe: a site whose status cannot be read is treated as not controllable.
  if (!site || !site->Property("Status")) return false;
  if (action < 0 || action > 3) return false;
  // Only a running site can be paused or continued.
  if (action > 1 && !site->Call("Start", {})) return false;
  return site->Call(kMethods[action], {}).has_value();
}

std::string IisMetabase::AnonymousUser() {
  // A site made for the question inherits the default, and is removed again.
  AutomationRef service = WebService();
  int32_t index = FirstFreeSiteIndex();
  if (!service || index < 0) return {};
  // The site is created at the first free index, so no existing site is touched.
  AutomationRef site = ObjectOf(service->Call("Create", {"IIsWebServer", Site(index)}));
  if (!site) return {};
  std::string user;
  // The inherited name is read, and the site deleted again, only after the commit succeeds;
  // otherwise the result is "".
  if (SetInfo(site)) {
    user = TextProperty(site, "AnonymousUserName").value_or("");
    service->Call("Delete", {"IIsWebServer", Site(index)});
  }
  return user;
}

}  // namespace qm
