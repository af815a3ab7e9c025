// Location notation:
//
//   location  := section { step } [ "->" attribute ]
//   section   := the characters before the first "(", "[" or "->"
//   step      := "(" name ")"                  child element
//              | "(" ")"                       the first child holding a collection, as a list
//              | "[" element ":" key "=" value "]"   the item whose key attribute has the value
//              | "[" element "]"               the first item of that element name
//              | "[" "]"                       the whole collection
//   attribute := any non-empty text
//
// The site-level rows are written after "system.applicationHost/sites[site:id=" and
// the site index, which their text completes.
#include "system/iis_property_locations.h"

#include "script/text.h"

namespace qm {

namespace {

// One row of the property table: a metabase property name and the location text it maps to. For a
// site-level row the text is only the tail that follows "system.applicationHost/sites[site:id="
// and the site index, which is why those rows begin with "]".
struct LocationRow {
  // The metabase property name, compared without regard to letter case; a prefix row also covers
  // every longer name that starts with it.
  const char* name;
  // Written in the notation at the top of the file; ParseIisLocation reads it once IisLocationOf
  // has completed the site-level rows.
  const char* location;
  // When set, IisLocationOf puts the sites section and the site filter in front of location, so
  // the row needs a site index to mean anything.
  bool siteLevel = false;
  bool prefix = false;  // the row covers every name that starts with its name
};

// Sections are written out in full: a row reads as the location it stands for.
constexpr LocationRow kLocations[] = {
    {"AccessFlags", "system.webServer/handlers->accessPolicy"},
    {"AccessSSLFlags", "system.webServer/security/access->sslFlags"},
    {"AllowKeepAlive", "system.webServer/httpProtocol->allowKeepAlive"},
    {"AnonymousUserName", "system.webServer/security/authentication/anonymousAuthentication->userName"},
    {"AnonymousUserPass", "system.webServer/security/authentication/anonymousAuthentication->password"},
    {"AppAllowClientDebug", "system.webServer/asp->appAllowClientDebug"},
    {"AppAllowDebugging", "system.webServer/asp->appAllowDebugging"},
    // ASP
    {"AspAllowSessionState", "system.webServer/asp(session)->allowSessionState"},
    {"AspAppServiceFlags", "system.webServer/asp(comPlus)->appServiceFlags"},
    {"AspAppServiceFlags.AspEnableTracker", "system.webServer/asp(comPlus)->appServiceFlags"},
    {"AspAppServiceFlags.AspEnableSxs", "system.webServer/asp(comPlus)->appServiceFlags"},
    {"AspAppServiceFlags.AspUsePartition", "system.webServer/asp(comPlus)->appServiceFlags"},
    {"AspBufferingLimit", "system.webServer/asp(limits)->bufferingLimit"},
    {"AspBufferingOn", "system.webServer/asp->bufferingOn"},
    {"AspCodePage", "system.webServer/asp->codePage"},
    {"AspDiskTemplateCacheDirectory", "system.webServer/asp(cache)->diskTemplateCacheDirectory"},
    {"AspEnableApplicationRestart", "system.webServer/asp->enableApplicationRestart"},
    {"AspEnableAspHtmlFallback", "system.webServer/asp->enableAspHtmlFallback"},
    {"AspEnableChunkedEncoding", "system.webServer/asp->enableChunkedEncoding"},
    {"AspEnableParentPaths", "system.webServer/asp->enableParentPaths"},
    {"AspEnableTypelibCache", "system.webServer/asp(cache)->enableTypelibCache"},
    {"AspErrorsToNTLog", "system.webServer/asp->errorsToNTLog"},
    {"AspExceptionCatchEnable", "system.webServer/asp->exceptionCatchEnable"},
    {"AspExecuteInMTA", "system.webServer/asp(comPlus)->executeInMta"},
    {"AspKeepSessionIdSecure", "system.webServer/asp(session)->keepSessionIdSecure"},
    {"AspLCID", "system.webServer/asp->lcid"},
    {"AspLogErrorRequests", "system.webServer/asp->logErrorRequests"},
    {"AspMaxDiskTemplateCacheFiles", "system.webServer/asp(cache)->maxDiskTemplateCacheFiles"},
    {"AspMaxRequestEntityAllowed", "system.webServer/asp(limits)->maxRequestEntityAllowed"},
    {"AspPartitionID", "system.webServer/asp(comPlus)->partitionId"},
    {"AspProcessorThreadMax", "system.webServer/asp(limits)->processorThreadMax"},
    {"AspQueueConnectionTestTime", "system.webServer/asp(limits)->queueConnectionTestTime"},
    {"AspQueueTimeout", "system.webServer/asp(limits)->queueTimeout"},
    // The ASP limits name this attribute requestQueueMax; a location naming an
    // attribute the section does not have could never be read or written.
    {"AspRequestQueueMax", "system.webServer/asp(limits)->requestQueueMax"},
    {"AspRunEndOnEndAnonymously", "system.webServer/asp->runEndOnEndAnonymously"},
    {"AspScriptEngineCacheMax", "system.webServer/asp(cache)->scriptEngineCacheMax"},
    {"AspScriptErrorMessage", "system.webServer/asp->scriptErrorMessage"},
    {"AspScriptErrorSentToBrowser", "system.webServer/asp->scriptErrorSentToBrowser"},
    {"AspScriptFileCacheSize", "system.webServer/asp(cache)->scriptFileCacheSize"},
    {"AspScriptLanguage", "system.webServer/asp->scriptLanguage"},
    {"AspScriptTimeout", "system.webServer/asp(limits)->scriptTimeout"},
    {"AspSessionMax", "system.webServer/asp(session)->max"},
    {"AspSessionTimeout", "system.webServer/asp(session)->timeout"},
    {"AspSxsName", "system.webServer/asp(comPlus)->sxsName"},
    {"AspTrackThreadingModel", "system.webServer/asp(comPlus)->trackThreadingModel"},
    // Authentication
    {"AuthFlags.AuthAnonymous", "system.webServer/security/authentication/anonymousAuthentication->enabled"},
    {"AuthFlags.AuthBasic", "system.webServer/security/authentication/basicAuthentication->enabled"},
    {"AuthFlags.AuthMD5", "system.webServer/security/authentication/digestAuthentication->enabled"},
    {"AuthFlags.AuthNTLM", "system.webServer/security/authentication/windowsAuthentication->enabled"},
    {"AuthPersistence", "system.webServer/security/authentication/windowsAuthentication->authPersistSingleRequest"},
    {"DefaultLogonDomain", "system.webServer/security/authentication/basicAuthentication->defaultLogonDomain"},
    {"Realm", "system.webServer/security/authentication/basicAuthentication->realm"},
    // Client cache
    {"CacheControlCustom", "system.webServer/staticContent(clientCache)->cacheControlCustom"},
    {"CacheControlMaxAge", "system.webServer/staticContent(clientCache)->cacheControlMaxAge"},
    {"CacheControlNoCache", "system.webServer/staticContent(clientCache)->cacheControlMode"},
    // Central logging
    {"CentralBinaryLoggingEnabled", "system.applicationHost/log(centralBinaryLogFile)->enabled"},
    {"CentralW3CLoggingEnabled", "system.applicationHost/log(centralW3CLogFile)->enabled"},
    {"LogExtFileFlags", "system.applicationHost/log(centralW3CLogFile)->logExtFileFlags"},
    {"LogFileDirectory", "system.applicationHost/log(centralBinaryLogFile)->directory"},
    {"LogFileLocalTimeRollover", "system.applicationHost/log(centralBinaryLogFile)->localTimeRollover"},
    {"LogFilePeriod", "system.applicationHost/log(centralBinaryLogFile)->period"},
    {"LogFileTruncateSize", "system.applicationHost/log(centralBinaryLogFile)->truncateSize"},
    {"LoginUTF8", "system.applicationHost/log->logInUTF8"},
    // CGI
    {"CGIRestrictionList", "system.webServer/security/isapiCgiRestriction"},
    {"CGITimeout", "system.webServer/cgi->timeout"},
    {"CreateCGIWithNewConsole", "system.webServer/cgi->createCGIWithNewConsole"},
    {"CreateProcessAsUser", "system.webServer/cgi->createProcessAsUser"},
    // Documents and browsing
    {"DefaultDoc", "system.webServer/defaultDocument()"},
    {"DefaultDocFooter", "system.webServer/staticContent->defaultDocFooter"},
    {"EnableDocFooter", "system.webServer/staticContent->enableDocFooter"},
    {"DirBrowseFlags.DirBrowse", "system.webServer/directoryBrowse->showFlags", false, true},
    {"DirBrowseFlags.EnableDefaultDoc", "system.webServer/defaultDocument->enabled"},
    // Directory browsing has no logging switch; the logging section holds it.
    {"DontLog", "system.webServer/httpLogging->dontLog"},
    {"MimeMap", "system.webServer/staticContent->mimeMap"},
    // Compression
    {"HcCacheControlHeader", "system.webServer/httpCompression->cacheControlHeader"},
    {"HcCompressionDirectory", "system.webServer/httpCompression->directory"},
    {"HcDoDiskSpaceLimiting", "system.webServer/httpCompression->doDiskSpaceLimiting"},
    {"HcExpiresHeader", "system.webServer/httpCompression->expiresHeader"},
    {"HcMaxDiskSpaceUsage", "system.webServer/httpCompression->maxDiskSpaceUsage"},
    {"HcMinFileSizeForComp", "system.webServer/httpCompression->minFileSizeForComp"},
    {"HcNoCompressionForHttp10", "system.webServer/httpCompression->noCompressionForHttp10"},
    {"HcNoCompressionForProxies", "system.webServer/httpCompression->noCompressionForProxies"},
    {"HcNoCompressionForRange", "system.webServer/httpCompression->noCompressionForRange"},
    {"HcSendCacheHeaders", "system.webServer/httpCompression->sendCacheHeaders"},
    // Headers, errors and access
    {"HttpCustomHeaders", "system.webServer/httpProtocol(customHeaders)[]"},
    {"HttpErrors", "system.webServer/httpErrors[]"},
    {"HttpRedirect", "system.webServer/httpProtocol(redirectHeaders)[]"},
    {"RedirectHeaders", "system.webServer/httpProtocol(redirectHeaders)[]"},
    {"IPSecurity", "system.webServer/security/ipSecurity->allowUnlisted"},
    {"EnableReverseDns", "system.webServer/security/ipSecurity->enableReverseDns"},
    {"SSIExecDisable", "system.webServer/serverSideInclude->ssiExecDisable"},
    {"UploadReadAheadSize", "system.webServer/serverRuntime->uploadReadAheadSize"},
    // Server limits
    {"DemandStartThreshold", "system.applicationHost/webLimits->demandStartThreshold"},
    {"MaxGlobalBandwidth", "system.applicationHost/webLimits->maxGlobalBandwidth"},
    {"MinFileBytesPerSec", "system.applicationHost/webLimits->minBytesPerSecond"},
    // Handlers
    {"ScriptMaps.Extension", "system.webServer/handlers->path"},
    {"ScriptMaps.Flags", "system.webServer/handlers->requireAccess"},
    {"ScriptMaps.Check_Path_Info", "system.webServer/handlers->resourceType"},
    {"ScriptMaps.ScriptProcessor", "system.webServer/handlers->scriptProcessor"},
    {"ScriptMaps.Verbs", "system.webServer/handlers->verb"},
    // Site level
    {"ConnectionTimeout", "](limits)->connectionTimeout", true},
    {"LogPluginClsid", "](logFile)->customLogPluginClsid", true},
    {"MaxBandwidth", "](limits)->maxBandwidth", true},
    {"MaxConnections", "](limits)->maxConnections", true},
    {"Path", "][application][virtualDirectory]->physicalPath", true},
    {"SecureBindings", "](bindings)[binding:protocol=https]->bindingInformation", true},
    {"ServerAutostart", "]->serverAutoStart", true},
    {"ServerBindings", "](bindings)[]", true},
};

// Scans the table in order and returns the first row that matches, so an exact row listed before a
// prefix row takes precedence. The only prefix row, "DirBrowseFlags.DirBrowse", matches
// "dirbrowseflags.dirbrowseshowdate" as well as its own name. The pointer is into the static table
// and never needs freeing; null when no row matches.
const LocationRow* FindRow(std::string_view name) {
  for (const LocationRow& row : kLocations)
    if (row.prefix ? StartsWithNoCase(name, row.name) : EqualsNoCase(name, row.name)) return &row;
  return nullptr;
}

// The parse context: the text and the position reached.
struct Cursor {
  // The whole location text; it is never modified, only viewed.
  std::string_view text;
  // The index of the next unread character; it only moves forward and never passes text.size().
  size_t at = 0;
  bool AtEnd() const { return at >= text.size(); }
  // Consumes the token only when the text at the cursor starts with it; on a mismatch the cursor
  // stays put, so callers can try several tokens in turn.
  bool Next(std::string_view token) {
    // substr clips at the end of the text, so a token longer than what remains compares unequal
    // instead of reading past the end.
    if (text.substr(at, token.size()) != token) return false;
    at += token.size();
    return true;
  }
  // The characters up to (not including) the first of stops, or to the end.
  std::string_view Until(std::string_view stops) {
    size_t end = text.find_first_of(stops, at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(at, end - at);
    // The cursor is left on the stop character, not past it, so the caller must still consume it
    // with Next and can tell a missing stop from a found one.
    at = end;
    return part;
  }
};

// Takes everything up to the first "(", "[" or "->" as the section name. A lone "-" not followed
// by ">" stays in the name. Text that starts with a step or with "->" gives an empty section and
// is rejected.
std::optional<std::string> ParseSection(Cursor& c) {
  size_t end = c.at;
  while (end < c.text.size() && c.text[end] != '(' && c.text[end] != '[' && c.text.substr(end, 2) != "->") ++end;
  std::string section(c.text.substr(c.at, end - c.at));
  c.at = end;
  if (section.empty()) return std::nullopt;
  return section;
}

// Called after "(" has been consumed. Only ")" ends the name, so "[" or "->" inside the
// parentheses become part of the element name.
std::optional<IisLocationStep> ParseChild(Cursor& c) {
  std::string_view name = c.Until(")");
  // An unclosed "(" such as "asp(limits" fails the whole location.
  if (!c.Next(")")) return std::nullopt;
  IisLocationStep step;
  // "()" becomes a List step with an empty element; "(limits)" becomes a Child step named
  // "limits".
  step.kind = name.empty() ? IisLocationStep::Kind::List : IisLocationStep::Kind::Child;
  step.element = std::string(name);
  return step;
}

// Called after "[" has been consumed. Splits "element:key=value" at the first colon and then at
// the first "=" of the rest. So "[binding:protocol=https]" gives element "binding", key "protocol"
// and value "https". "[a:k=b=c]" gives the value "b=c".
std::optional<IisLocationStep> ParseItem(Cursor& c) {
  std::string_view inside = c.Until("]");
  if (!c.Next("]")) return std::nullopt;
  IisLocationStep step;
  // "[]" names the whole collection; element, key and value stay empty.
  if (inside.empty()) {
    step.kind = IisLocationStep::Kind::Collection;
    return step;
  }
  step.kind = IisLocationStep::Kind::Item;
  size_t colon = inside.find(':');
  // With no colon, substr(0, npos) takes the whole text as the element and the key stays empty,
  // meaning the first item of that name.
  step.element = std::string(inside.substr(0, colon));
  if (colon != std::string_view::npos) {
    std::string_view filter = inside.substr(colon + 1);
    size_t equals = filter.find('=');
    // A colon without "=", or with nothing before the "=", is rejected. An empty value, as in
    // "[binding:protocol=]", is accepted.
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    step.key = std::string(filter.substr(0, equals));
    step.value = std::string(filter.substr(equals + 1));
  }
  // An item with no element name, such as "[:id=1]", is rejected even when its filter is well
  // formed.
  if (step.element.empty()) return std::nullopt;
  return step;
}

}  // namespace

// Looks up the row and, for a site-level row, puts the sites section and filter in front of it.
// For example, "MaxConnections" with site 2 gives
// "system.applicationHost/sites[site:id=2](limits)->maxConnections".
std::optional<std::string> IisLocationOf(std::string_view propertyName, int32_t siteIndex) {
  const LocationRow* row = FindRow(propertyName);
  if (!row) return std::nullopt;
  // Non-site rows ignore siteIndex and are returned as written.
  if (!row->siteLevel) return std::string(row->location);
  // The row text starts with "]", which closes the filter opened here.
  return "system.applicationHost/sites[site:id=" + std::to_string(siteIndex) + row->location;
}

// Reads the section and then steps in the order written until "->" or the end. For example,
// "system.webServer/defaultDocument()" gives one List step and no attribute. A site-level "Path"
// row for site 1 gives an Item step on site with id=1, then the first application and then the
// first virtualDirectory, with the attribute physicalPath.
std::optional<IisPropertyLocation> ParseIisLocation(std::string_view text) {
  Cursor c{text};
  IisPropertyLocation location;
  std::optional<std::string> section = ParseSection(c);
  if (!section) return std::nullopt;
  location.section = *section;
  // After the section, and after each step, the cursor sits on "(", "[", "->" or the end. Any
  // other character leaves step empty and fails the parse.
  while (!c.AtEnd()) {
    std::optional<IisLocationStep> step;
    if (c.Next("("))
      step = ParseChild(c);
    else if (c.Next("["))
      step = ParseItem(c);
    else if (c.Next("->")) {
      // Everything after "->" is taken verbatim as the attribute, even "(" or "[", so "->" always
      // ends the parse.
      location.attribute = std::string(c.text.substr(c.at));
      if (location.attribute.empty()) return std::nullopt;
      return location;
    }
    if (!step) return std::nullopt;
    location.steps.push_back(std::move(*step));
  }
  // Reaching the end with no "->" leaves the attribute empty, which means the element reached is
  // read as a collection.
  return location;
}

// Names in table order, one per row; a prefix row contributes only its own name.
std::vector<std::string> IisLocationNames() {
  std::vector<std::string> names;
  for (const LocationRow& row : kLocations) names.emplace_back(row.name);
  return names;
}

}  // namespace qm
