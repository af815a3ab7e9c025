/*
 * Carries out IIS administration requests against the configuration system's sections. Sites are
 * found in the applicationHost sites collection by their id attribute. A site's name plus a folder
 * gives the configuration path where per-folder sections are read and written. A property name
 * maps to a location text, which is parsed into steps and walked from a section down to an
 * element. There it is read or written as an attribute, a list, or a whole collection in comma
 * text. Methods that change configuration call Commit only after every one of their steps has
 * succeeded. Starting and stopping a site runs the command-line tool through the runner instead.
 */
#include "system/iis_config_admin.h"

#include <cstdio>

#include "script/comma_text.h"
#include "script/text.h"
#include "system/iis_command_line.h"
#include "system/iis_property_locations.h"

namespace qm {

namespace {

constexpr const char* kAppHost = "MACHINE/WEBROOT/APPHOST";
constexpr const char* kSites = "system.applicationHost/sites";
constexpr const char* kPools = "system.applicationHost/applicationPools";
constexpr const char* kAuthentication = "system.webServer/security/authentication/";
constexpr const char* kDefaultSiteRoot = "%systemdrive%\\inetpub\\wwwroot\\";
constexpr const char* kUnlimitedConnections = "4294967295";

// An element without a collection gives an empty list, the same as an empty collection.
std::vector<IisElementPtr> ItemsOf(IisConfigElement& parent) {
  std::optional<std::vector<IisElementPtr>> items = parent.Items();
  if (!items) return {};
  return std::move(*items);
}

// A collection's items and the position of the first one that matches.
struct Found {
  // Owns the whole snapshot of items, so item stays valid as long as the Found does.
  std::vector<IisElementPtr> items;
  // The position in this snapshot, which RemoveItem on the parent is given. It means nothing when
  // item is null.
  size_t index = 0;
  IisConfigElement* item = nullptr;
};

// A linear scan in which the first match wins.
template <typename Match>
Found FindItem(IisConfigElement& parent, Match match) {
  Found found;
  found.items = ItemsOf(parent);
  for (size_t i = 0; i < found.items.size(); ++i) {
    if (match(*found.items[i])) {
      found.index = i;
      found.item = found.items[i].get();
      break;
    }
  }
  return found;
}

auto Named(const std::string& element) {
  return [element](IisConfigElement& item) { return item.Name() == element; };
}

// An empty element name matches items of any name. The value is compared without regard to case,
// so a site id matches only its exact decimal text, e.g. "7" but not "07".
auto WithAttribute(const std::string& element, const std::string& key, const std::string& value) {
  return [=](IisConfigElement& item) {
    if (!element.empty() && item.Name() != element) return false;
    std::optional<std::string> have = item.Attribute(key);
    return have && EqualsNoCase(*have, value);
  };
}

// A folder relative to the site root in the form of a configuration path or URL:
// forward slashes, none at either end.
std::string FolderUrl(const std::string& folder) {
  // For example, "\\app\\sub\\" becomes "app/sub".
  std::string url = ReplaceAll(folder, "\\", "/");
  while (!url.empty() && url.front() == '/') url.erase(url.begin());
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// For example, site "Web" with folder "app" gives "MACHINE/WEBROOT/APPHOST/Web/app". An empty
// folder stops at the site.
std::string SitePath(const std::string& siteName, const std::string& folder) {
  std::string path = std::string(kAppHost) + "/" + siteName;
  std::string url = FolderUrl(folder);
  if (!url.empty()) path += "/" + url;
  return path;
}

// The sites section and one site in it.
struct SiteRef {
  // Kept alive so that RemoveItem on the sites section and the found site element both stay
  // usable.
  IisElementPtr sites;
  Found found;
  std::string name;
  // True only when a site with the id was found.
  explicit operator bool() const { return found.item != nullptr; }
  // Valid only when the reference tests true.
  IisConfigElement& Site() { return *found.item; }
};

SiteRef FindSite(IisConfigSystem& config, int32_t id) {
  SiteRef ref;
  ref.sites = config.Section(kSites, kAppHost);
  if (!ref.sites) return ref;
  ref.found = FindItem(*ref.sites, WithAttribute("site", "id", std::to_string(id)));
  // A site without a name attribute gets an empty name.
  if (ref.found.item) ref.name = ref.found.item->Attribute("name").value_or("");
  return ref;
}

// ---------------------------------------------------------------------------
// Collections as text. A whole collection is the comma text of its items, each
// item the comma text of its "name=value" attributes; a list is the comma-separated
// first attribute of each item (the default documents).

std::string ItemText(IisConfigElement& item) {
  // For example, attributes name=a and value=b give the comma text of "name=a" and "value=b".
  std::vector<std::string> pairs;
  for (const auto& [name, value] : item.Attributes()) pairs.push_back(name + "=" + value);
  return ToCommaText(pairs);
}

// A non-empty name keeps only items of that element name.
std::string CollectionText(const std::vector<IisElementPtr>& items, const std::string& only = {}) {
  std::vector<std::string> texts;
  for (const IisElementPtr& item : items)
    if (only.empty() || item->Name() == only) texts.push_back(ItemText(*item));
  return ToCommaText(texts);
}

// Each pair is split at its first "=", so "a=b=c" gives a with value "b=c". Pairs without "=" are
// dropped.
IisAttributes ParseItemText(const std::string& text) {
  IisAttributes attributes;
  for (const std::string& pair : FromCommaText(text)) {
    size_t equals = pair.find('=');
    if (equals == std::string::npos) continue;
    attributes.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  return attributes;
}

// The element name new items of a collection get: that of its items, else "add".
std::string ItemElementName(const std::vector<IisElementPtr>& items) {
  return items.empty() ? std::string("add") : items.front()->Name();
}

// With no name given, the whole collection is cleared and rebuilt from the text. With a name, only
// items of that name are removed and replaced, and other items stay.
bool WriteCollection(IisConfigElement& element, const std::string& text, const std::string& only = {}) {
  std::optional<std::vector<IisElementPtr>> items = element.Items();
  if (!items) return false;
  std::string itemName = only.empty() ? ItemElementName(*items) : only;
  if (only.empty()) {
    if (!element.ClearItems()) return false;
  } else {
    // Items are removed from the end so that the snapshot's lower indexes still match the
    // collection.
    for (size_t i = items->size(); i-- > 0;)
      if ((*items)[i]->Name() == only && !element.RemoveItem(i)) return false;
  }
  for (const std::string& itemText : FromCommaText(text))
    if (!element.AddItem(itemName, ParseItemText(itemText))) return false;
  return true;
}

// The first child element that holds a collection.
IisElementPtr ListHolder(IisConfigElement& element) {
  // Children are tried in ChildNames order. A child whose collection is empty still counts.
  for (const std::string& name : element.ChildNames()) {
    IisElementPtr child = element.Child(name);
    if (child && child->Items()) return child;
  }
  return nullptr;
}

// Only blanks are trimmed, and empty pieces are dropped. For example, " a, ,b " gives {"a", "b"},
// and empty text gives nothing. The <= condition takes the piece after the last comma.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string value = text.substr(start, comma - start);
    size_t first = value.find_first_not_of(' ');
    size_t last = value.find_last_not_of(' ');
    if (first != std::string::npos) values.push_back(value.substr(first, last - first + 1));
    start = comma + 1;
  }
  return values;
}

// Joins the first attribute value of each item with "," and no blanks, skipping items that have no
// attributes. A holder with an empty collection gives empty text, not nothing.
std::optional<std::string> ReadList(IisConfigElement& element) {
  IisElementPtr holder = ListHolder(element);
  if (!holder) return std::nullopt;
  std::vector<std::string> values;
  std::vector<IisElementPtr> items = ItemsOf(*holder);
  for (const IisElementPtr& item : items) {
    IisAttributes attributes = item->Attributes();
    if (!attributes.empty()) values.push_back(attributes.front().second);
  }
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ",") + value;
  return text;
}

// New items copy the element name and first attribute name of the current first item. With no
// items they fall back to "add" and "value". The whole list is replaced.
bool WriteList(IisConfigElement& element, const std::string& text) {
  IisElementPtr holder = ListHolder(element);
  if (!holder) return false;
  std::vector<IisElementPtr> items = ItemsOf(*holder);
  std::string itemName = ItemElementName(items);
  std::string attribute = "value";
  if (!items.empty()) {
    IisAttributes attributes = items.front()->Attributes();
    if (!attributes.empty()) attribute = attributes.front().first;
  }
  if (!holder->ClearItems()) return false;
  for (const std::string& value : SplitList(text))
    if (!holder->AddItem(itemName, {{attribute, value}})) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Walking a location.

// The element reached by steps [0, count) from element; null when a step finds
// nothing.
IisElementPtr Walk(IisElementPtr element, const std::vector<IisLocationStep>& steps, size_t count) {
  // The walk stops as soon as a step leaves no element.
  for (size_t i = 0; i < count && element; ++i) {
    const IisLocationStep& step = steps[i];
    switch (step.kind) {
      case IisLocationStep::Kind::Child:
        element = element->Child(step.element);
        break;
      case IisLocationStep::Kind::Item: {
        // A step without a key matches on element name alone.
        Found found = step.key.empty() ? FindItem(*element, Named(step.element))
                                       : FindItem(*element, WithAttribute(step.element, step.key, step.value));
        if (!found.item) return nullptr;
        // The matched item is taken out of the snapshot, and the rest of the snapshot is dropped
        // when found goes out of scope.
        element = std::move(found.items[found.index]);
        break;
      }
      case IisLocationStep::Kind::List:
      case IisLocationStep::Kind::Collection:
        break;  // read or written as a whole where the walk ends
    }
  }
  return element;
}

bool EndsWith(const IisPropertyLocation& location, IisLocationStep::Kind kind) {
  return !location.steps.empty() && location.steps.back().kind == kind;
}

// The configuration path a location's section is read at: the server's sections
// live at the host's path only, the others at the site's folder.
std::optional<std::string> LocationPath(IisConfigSystem& config, const IisPropertyLocation& location, int32_t site,
                                        const std::string& folder) {
  // Sections under "system.applicationHost/" ignore site and folder, so reading them does not need
  // the site to exist.
  if (StartsWithNoCase(location.section, "system.applicationHost/")) return std::string(kAppHost);
  SiteRef ref = FindSite(config, site);
  if (!ref) return std::nullopt;
  return SitePath(ref.name, folder);
}

struct Target {
  IisPropertyLocation location;
  IisElementPtr element;  // where the walk ends (before a trailing list or collection)
};

// stopBefore leaves off that many trailing steps, which is how SetProperty reaches the parent of a
// missing filtered item. For example, 3 steps with stopBefore 1 walks 2, and std::min keeps the
// count from going below zero.
std::optional<Target> Resolve(IisConfigSystem& config, int32_t site, const std::string& folder,
                              const std::string& name, size_t stopBefore = 0) {
  std::optional<std::string> text = IisLocationOf(name, site);
  if (!text) return std::nullopt;
  std::optional<IisPropertyLocation> location = ParseIisLocation(*text);
  if (!location) return std::nullopt;
  std::optional<std::string> path = LocationPath(config, *location, site, folder);
  if (!path) return std::nullopt;
  IisElementPtr section = config.Section(location->section, *path);
  if (!section) return std::nullopt;
  size_t count = location->steps.size() - std::min(stopBefore, location->steps.size());
  IisElementPtr element = Walk(std::move(section), location->steps, count);
  if (!element) return std::nullopt;
  return Target{std::move(*location), std::move(element)};
}

// An attribute that the element does not have, read over its collection: the items
// of that element name as a whole, or that attribute of every item as a list.
std::optional<std::string> ReadOverItems(IisConfigElement& element, const std::string& attribute) {
  // If any item's element name equals the attribute, the answer is those items as collection text.
  // Otherwise it is the attribute from each item that has it, joined with ",". Nothing when no
  // item has it or there are no items.
  std::optional<std::vector<IisElementPtr>> items = element.Items();
  if (!items || items->empty()) return std::nullopt;
  for (const IisElementPtr& item : *items)
    if (item->Name() == attribute) return CollectionText(*items, attribute);
  std::string text;
  bool any = false;
  for (const IisElementPtr& item : *items) {
    if (std::optional<std::string> value = item->Attribute(attribute)) {
      text += (any ? "," : "") + *value;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return text;
}

// Updates the first binding of the protocol, matched without regard to case, or else adds a new
// one.
bool SetBinding(IisConfigElement& bindings, const std::string& protocol, const std::string& information) {
  Found found = FindItem(bindings, WithAttribute("binding", "protocol", protocol));
  if (found.item) return found.item->SetAttribute("bindingInformation", information);
  return bindings.AddItem("binding", {{"protocol", protocol}, {"bindingInformation", information}}) != nullptr;
}

// The lowest positive id not in use; for example, ids 1, 2 and 4 give 3. Each probe scans the
// collection again.
int32_t FirstFreeSiteId(IisConfigElement& sites) {
  for (int32_t id = 1;; ++id) {
    Found found = FindItem(sites, WithAttribute("site", "id", std::to_string(id)));
    if (!found.item) return id;
  }
}

// For example, read with an execute permission of 1 gives "Read, Script"; a permission of 2 or
// more adds "Execute" as well.
std::string AccessPolicy(const IisFolderSpec& folder) {
  std::vector<const char*> flags;
  if (folder.read) flags.push_back("Read");
  if (folder.write) flags.push_back("Write");
  if (folder.readSource) flags.push_back("Source");
  if (folder.executePermission > 0) flags.push_back("Script");
  if (folder.executePermission > 1) flags.push_back("Execute");
  if (flags.empty()) return "None";
  std::string text;
  for (const char* flag : flags) text += (text.empty() ? "" : ", ") + std::string(flag);
  return text;
}

// None gives null, which leaves a pool's runtime version as it is.
const char* RuntimeVersion(AspNetRuntime runtime) {
  switch (runtime) {
    case AspNetRuntime::V11: return "v1.1";
    case AspNetRuntime::V20: return "v2.0";
    case AspNetRuntime::V40: return "v4.0";
    case AspNetRuntime::None: break;
  }
  return nullptr;
}

// Sets attributes of a section at a path; false at the first that fails.
bool SetSection(IisConfigSystem& config, const std::string& section, const std::string& path,
                const IisAttributes& attributes) {
  IisElementPtr element = config.Section(section, path);
  if (!element) return false;
  for (const auto& [name, value] : attributes)
    if (!element->SetAttribute(name, value)) return false;
  return true;
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// A missing pool is created with autoStart true. The runtime version is set only when a version is
// known, and other attributes of an existing pool are left as they are.
bool EnsurePool(IisConfigSystem& config, const std::string& pool, AspNetRuntime runtime) {
  IisElementPtr pools = config.Section(kPools, kAppHost);
  if (!pools) return false;
  Found found = FindItem(*pools, WithAttribute("add", "name", pool));
  IisElementPtr created;
  IisConfigElement* entry = found.item;
  if (!entry) {
    created = pools->AddItem("add", {{"name", pool}, {"autoStart", "true"}});
    entry = created.get();
  }
  if (!entry) return false;
  const char* version = RuntimeVersion(runtime);
  return !version || entry->SetAttribute("managedRuntimeVersion", version);
}

// The application or virtual directory of a folder, created when missing.
bool PlaceFolder(IisConfigElement& site, const IisFolderSpec& spec, const std::string& url) {
  // Looked up before the branch but used only for a plain virtual directory.
  Found root = FindItem(site, WithAttribute("application", "path", "/"));
  bool application = spec.applicationMode != 0 && url != "/";
  if (application) {
    Found found = FindItem(site, WithAttribute("application", "path", url));
    IisElementPtr created;
    IisConfigElement* app = found.item;
    if (!app) {
      created = site.AddItem("application", {{"path", url}});
      app = created.get();
    }
    if (!app) return false;
    if (!spec.applicationPool.empty() && !app->SetAttribute("applicationPool", spec.applicationPool)) return false;
    Found vdir = FindItem(*app, WithAttribute("virtualDirectory", "path", "/"));
    if (vdir.item) return vdir.item->SetAttribute("physicalPath", spec.physicalPath);
    return app->AddItem("virtualDirectory", {{"path", "/"}, {"physicalPath", spec.physicalPath}}) != nullptr;
  }
  // A site without a root application cannot hold a plain virtual directory.
  if (!root.item) return false;
  // For the root folder, the pool goes on the root application; a non-root folder in mode 0 places
  // no pool.
  if (url == "/" && !spec.applicationPool.empty() && !root.item->SetAttribute("applicationPool", spec.applicationPool))
    return false;
  Found vdir = FindItem(*root.item, WithAttribute("virtualDirectory", "path", url));
  if (vdir.item) return vdir.item->SetAttribute("physicalPath", spec.physicalPath);
  return root.item->AddItem("virtualDirectory", {{"path", url}, {"physicalPath", spec.physicalPath}}) != nullptr;
}

bool WriteDefaultDocuments(IisConfigSystem& config, const std::string& path, const IisFolderSpec& spec) {
  IisElementPtr section = config.Section("system.webServer/defaultDocument", path);
  if (!section || !section->SetAttribute("enabled", Flag(spec.defaultDocumentEnabled))) return false;
  // An empty list keeps the documents the folder inherits.
  if (SplitList(spec.defaultDocuments).empty()) return true;
  // The files collection is cleared and rebuilt in list order.
  IisElementPtr files = section->Child("files");
  if (!files || !files->ClearItems()) return false;
  for (const std::string& document : SplitList(spec.defaultDocuments))
    if (!files->AddItem("add", {{"value", document}})) return false;
  return true;
}

bool WriteStaticContent(IisConfigSystem& config, const std::string& path, const IisFolderSpec& spec) {
  IisElementPtr section = config.Section("system.webServer/staticContent", path);
  if (!section) return false;
  bool footer = !spec.documentFooter.empty();
  if (!section->SetAttribute("enableDocFooter", Flag(footer))) return false;
  if (footer && !section->SetAttribute("defaultDocFooter", spec.documentFooter)) return false;
  // Each entry is "extension=type". An entry without "=" is all extension with an empty type.
  for (const std::string& entry : FromCommaText(spec.mimeMap)) {
    size_t equals = entry.find('=');
    std::string extension = entry.substr(0, equals);
    std::string type = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
    // A map the folder already has for the extension is replaced.
    Found found = FindItem(*section, WithAttribute("mimeMap", "fileExtension", extension));
    // Each entry rescans the section, so the index is current even after earlier entries were
    // added.
    if (found.item && !section->RemoveItem(found.index)) return false;
    if (!section->AddItem("mimeMap", {{"fileExtension", extension}, {"mimeType", type}})) return false;
  }
  return true;
}

}  // namespace

// Days, when there are any, go before a dot, and hours stay below 24. For example, 90061 gives
// "1.01:01:01", 59 gives "00:00:59", and a negative count gives "00:00:00".
std::string IisTimeSpan(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  int64_t days = seconds / 86400;
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds % 86400 / 3600),
                static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
  return days ? std::to_string(days) + "." + text : std::string(text);
}

// Site names are joined with "$NEWLINE$", and items other than sites are skipped. A missing
// section gives empty text, the same as having no sites.
std::string IisConfigAdministration::SiteList() {
  IisElementPtr sites = config_.Section(kSites, kAppHost);
  if (!sites) return {};
  std::string list;
  bool first = true;
  std::vector<IisElementPtr> items = ItemsOf(*sites);
  for (const IisElementPtr& site : items) {
    if (site->Name() != "site") continue;
    list += (first ? "" : "$NEWLINE$") + site->Attribute("name").value_or("");
    first = false;
  }
  return list;
}

// Unlike WithAttribute, the name comparison is exact and case-sensitive. The result is 0 when no
// site matches or its id does not parse.
int32_t IisConfigAdministration::SiteIndex(const std::string& description) {
  IisElementPtr sites = config_.Section(kSites, kAppHost);
  if (!sites) return 0;
  std::vector<IisElementPtr> items = ItemsOf(*sites);
  for (const IisElementPtr& site : items) {
    if (site->Name() == "site" && site->Attribute("name") == description)
      return ParseInt32(site->Attribute("id").value_or("")).value_or(0);
  }
  return 0;
}

// A missing site reports its own text, while a missing section or key reports
// kIisPropertyNotFound. A key without a value attribute reads as empty text and succeeds.
IisConfigAdministration::Reading IisConfigAdministration::GetSetting(int32_t site, const std::string& folder,
                                                                     const std::string& name) {
  SiteRef ref = FindSite(config_, site);
  if (!ref) return {false, "Site not found"};
  IisElementPtr settings = config_.Section("appSettings", SitePath(ref.name, folder));
  if (!settings) return {false, kIisPropertyNotFound};
  Found found = FindItem(*settings, WithAttribute("add", "key", name));
  if (!found.item) return {false, kIisPropertyNotFound};
  return {true, found.item->Attribute("value").value_or("")};
}

// Only updates a key that already exists; a missing key gives false and nothing is committed.
bool IisConfigAdministration::SetSetting(int32_t site, const std::string& folder, const std::string& name,
                                         const std::string& value) {
  SiteRef ref = FindSite(config_, site);
  if (!ref) return false;
  IisElementPtr settings = config_.Section("appSettings", SitePath(ref.name, folder));
  if (!settings) return false;
  Found found = FindItem(*settings, WithAttribute("add", "key", name));
  return found.item && found.item->SetAttribute("value", value) && config_.Commit();
}

// The location's shape decides how it is read: as an attribute (falling back to the items'
// values), as a trailing list, or as the whole collection. An element that has none of these gives
// not found.
IisConfigAdministration::Reading IisConfigAdministration::GetProperty(int32_t site, const std::string& folder,
                                                                      const std::string& name) {
  std::optional<Target> target = Resolve(config_, site, folder, name);
  if (!target) return {false, kIisPropertyNotFound};
  const IisPropertyLocation& location = target->location;
  IisConfigElement& element = *target->element;
  std::optional<std::string> value;
  if (!location.attribute.empty()) {
    value = element.Attribute(location.attribute);
    if (!value) value = ReadOverItems(element, location.attribute);
  } else if (EndsWith(location, IisLocationStep::Kind::List)) {
    value = ReadList(element);
  } else if (std::optional<std::vector<IisElementPtr>> items = element.Items()) {
    value = CollectionText(*items);
  }
  if (!value) return {false, kIisPropertyNotFound};
  return {true, *value};
}

bool IisConfigAdministration::SetProperty(int32_t site, const std::string& folder, const std::string& name,
                                          const std::string& value) {
  std::optional<std::string> text = IisLocationOf(name, site);
  // The location is parsed here as well because Resolve fails when the filtered item is missing,
  // and the shape is needed to decide whether to add it.
  std::optional<IisPropertyLocation> location = text ? ParseIisLocation(*text) : std::nullopt;
  if (!location) return false;
  // An item chosen by a filter that does not exist yet is added with the value (a
  // secure binding for a site that has none).
  bool filtered = EndsWith(*location, IisLocationStep::Kind::Item) && !location->steps.back().key.empty() &&
                  !location->attribute.empty();
  std::optional<Target> target = Resolve(config_, site, folder, name);
  bool written = false;
  if (target) {
    IisConfigElement& element = *target->element;
    if (!location->attribute.empty()) {
      // If the element will not take the attribute, the value can still be written over the items
      // of that element name.
      written = element.SetAttribute(location->attribute, value);
      if (!written) {
        std::optional<std::vector<IisElementPtr>> items = element.Items();
        bool itemsOfName = false;
        if (items)
          for (const IisElementPtr& item : *items) itemsOfName = itemsOfName || item->Name() == location->attribute;
        // Only items named as the attribute are replaced.
        written = itemsOfName && WriteCollection(element, value, location->attribute);
      }
    } else if (EndsWith(*location, IisLocationStep::Kind::List)) {
      written = WriteList(element, value);
    } else {
      written = WriteCollection(element, value);
    }
  } else if (filtered) {
    // Walks every step except the filtered item itself. The new item gets the filter's key and
    // value along with the property's attribute.
    std::optional<Target> parent = Resolve(config_, site, folder, name, 1);
    const IisLocationStep& step = location->steps.back();
    written = parent &&
              parent->element->AddItem(step.element, {{step.key, step.value}, {location->attribute, value}}) != nullptr;
  }
  // Nothing is committed unless the write succeeded.
  return written && config_.Commit();
}

bool IisConfigAdministration::CreateSite(const IisSiteSpec& spec) {
  IisElementPtr sites = config_.Section(kSites, kAppHost);
  if (!sites) return false;
  // Empty, unparsable or non-positive text picks the first free id. A site that already has the id
  // is renamed and reconfigured rather than duplicated.
  std::optional<int32_t> id = ParseInt32(spec.siteIndex);
  if (!id || *id <= 0) id = FirstFreeSiteId(*sites);
  Found found = FindItem(*sites, WithAttribute("site", "id", std::to_string(*id)));
  IisElementPtr created;
  IisConfigElement* site = found.item;
  if (site) {
    if (!site->SetAttribute("name", spec.description)) return false;
  } else {
    created = sites->AddItem("site", {{"name", spec.description}, {"id", std::to_string(*id)}});
    site = created.get();
    if (!site) return false;
    // Only a new site gets a root application, with its virtual directory at the default site
    // root.
    IisElementPtr app = site->AddItem("application", {{"path", "/"}});
    if (!app || !app->AddItem("virtualDirectory", {{"path", "/"}, {"physicalPath", kDefaultSiteRoot}})) return false;
  }
  // The configuration system writes "all unassigned addresses" as "*".
  std::string ip = spec.ipAddress.empty() ? "*" : spec.ipAddress;
  IisElementPtr bindings = site->Child("bindings");
  if (!bindings) return false;
  // The binding information is "ip:port:host", e.g. "*:80:" with no host header. A protocol with
  // an empty port is left unchanged.
  if (!spec.port.empty() && !SetBinding(*bindings, "http", ip + ":" + spec.port + ":" + spec.hostHeader)) return false;
  if (!spec.sslPort.empty() && !SetBinding(*bindings, "https", ip + ":" + spec.sslPort + ":" + spec.hostHeader))
    return false;
  IisElementPtr limits = site->Child("limits");
  // The timeout is written as a time span, e.g. 120 seconds becomes "00:02:00".
  if (!limits ||
      !limits->SetAttribute("maxConnections",
                            spec.unlimitedConnections ? kUnlimitedConnections : std::to_string(spec.maxConnections)) ||
      !limits->SetAttribute("connectionTimeout", IisTimeSpan(spec.connectionTimeout)))
    return false;
  IisElementPtr logFile = site->Child("logFile");
  if (!logFile || !logFile->SetAttribute("enabled", Flag(spec.logging))) return false;
  // These sections are set at the path of the new name, since a site's path is built from its
  // name.
  std::string path = SitePath(spec.description, "");
  if (!SetSection(config_, "system.webServer/httpProtocol", path, {{"allowKeepAlive", Flag(spec.keepAlive)}}))
    return false;
  if (!SetSection(config_, "system.webServer/httpLogging", path,
                  {{"dontLog", Flag(!spec.logging)}, {"selectiveLogging", spec.logging ? "LogAll" : "LogSuccessful"}}))
    return false;
  return config_.Commit();
}

bool IisConfigAdministration::CreateFolder(const IisFolderSpec& spec) {
  SiteRef ref = FindSite(config_, spec.siteIndex);
  if (!ref) return false;
  // For example, folder "app\\x" gives "/app/x", and an empty folder gives "/", the site's root.
  std::string url = "/" + FolderUrl(spec.folder);
  // The pool is made or updated first, so the application that names it can use it.
  if (!spec.applicationPool.empty() && !EnsurePool(config_, spec.applicationPool, spec.runtime)) return false;
  if (!PlaceFolder(ref.Site(), spec, url)) return false;
  std::string path = SitePath(ref.name, spec.folder);
  std::string auth = kAuthentication;
  // The chain stops at the first section that fails. Every section is set at the folder's own
  // path.
  bool ok = SetSection(config_, "system.webServer/handlers", path, {{"accessPolicy", AccessPolicy(spec)}}) &&
            SetSection(config_, "system.webServer/directoryBrowse", path, {{"enabled", Flag(spec.directoryBrowsing)}}) &&
            WriteDefaultDocuments(config_, path, spec) && WriteStaticContent(config_, path, spec) &&
            SetSection(config_, "system.webServer/httpLogging", path, {{"dontLog", Flag(!spec.logVisits)}}) &&
            SetSection(config_, auth + "anonymousAuthentication", path, {{"enabled", Flag(spec.anonymousAccess)}}) &&
            SetSection(config_, auth + "windowsAuthentication", path, {{"enabled", Flag(spec.windowsAuthentication)}}) &&
            SetSection(config_, auth + "basicAuthentication", path, {{"enabled", Flag(spec.basicAuthentication)}});
  return ok && config_.Commit();
}

bool IisConfigAdministration::DeleteFolder(int32_t site, const std::string& folder) {
  std::string url = "/" + FolderUrl(folder);
  if (url == "/") return false;  // the site's root goes with the site only
  SiteRef ref = FindSite(config_, site);
  if (!ref) return false;
  // An application with the path is removed whole, with its virtual directories. Otherwise a
  // virtual directory under the root application is looked for.
  Found app = FindItem(ref.Site(), WithAttribute("application", "path", url));
  if (app.item) return ref.Site().RemoveItem(app.index) && config_.Commit();
  Found root = FindItem(ref.Site(), WithAttribute("application", "path", "/"));
  if (!root.item) return false;
  Found vdir = FindItem(*root.item, WithAttribute("virtualDirectory", "path", url));
  return vdir.item && root.item->RemoveItem(vdir.index) && config_.Commit();
}

bool IisConfigAdministration::DeleteSite(int32_t site) {
  SiteRef ref = FindSite(config_, site);
  // The index comes from FindSite's snapshot of the sites collection.
  return ref && ref.sites->RemoveItem(ref.found.index) && config_.Commit();
}

bool IisConfigAdministration::ControlSite(int32_t site, int32_t action) {
  // The configuration system has no paused state: continuing is starting.
  bool start = action == static_cast<int32_t>(IisSiteAction::Start) ||
               action == static_cast<int32_t>(IisSiteAction::Continue);
  bool stop = action == static_cast<int32_t>(IisSiteAction::Stop);
  // Any other action is refused without running anything.
  if (!start && !stop) return false;
  SiteRef ref = FindSite(config_, site);
  if (!ref) return false;
  std::string program = AppCmdProgram(windowsFolder_);
  // Only exit code 0 counts as success, and -1 means the tool could not start.
  return runner_.Run(program, AppCmdSiteCommandLine(program, start, ref.name)) == 0;
}

std::string IisConfigAdministration::AnonymousUser() {
  // Read at the host's path, so this is the server-wide user. Empty text when there is no section
  // or attribute.
  IisElementPtr section = config_.Section(std::string(kAuthentication) + "anonymousAuthentication", kAppHost);
  return section ? section->Attribute("userName").value_or("") : std::string();
}

int32_t IisConfigAdministration::SiteState(int32_t site) {
  SiteRef ref = FindSite(config_, site);
  if (!ref) return -1;
  // -1 when the site, its state attribute, or a number in it is missing.
  return ParseInt32(ref.Site().Attribute("state").value_or("")).value_or(-1);
}

}  // namespace qm
