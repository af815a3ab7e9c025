// The exports of the IIS 7 administration libraries (iis_library_api.h). Each call
// opens the configuration system, does its one operation and closes it again; no
// exception leaves a call: any failure is the call's failure value.
#include <windows.h>

#include <cstring>

#include "script/text.h"
#include "system/iis_command_runner_win32.h"
#include "system/iis_config_admin.h"
#include "system/iis_config_com_win32.h"
#include "system/iis_library_api.h"
#include "win32/handles.h"

namespace qm {

namespace {

// A null pointer from the caller reads as the empty text, so no std::string is built from null.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

std::string WindowsFolder() {
  char folder[MAX_PATH + 1] = {};
  // GetWindowsDirectoryA returns 0 on failure, or a size larger than the buffer when the path does
  // not fit; both cases fall back to the default folder.
  UINT length = ::GetWindowsDirectoryA(folder, MAX_PATH);
  return length && length <= MAX_PATH ? std::string(folder, length) : std::string("C:\\Windows");
}

// The text into the caller's buffer, cut to fit with its terminator; the length
// written.
int32_t CopyText(const std::string& text, char* buffer, int32_t size) {
  // A null buffer or a size of zero or less writes nothing and reports length 0.
  if (!buffer || size <= 0) return 0;
  // One byte is kept for the terminator. For example, "abcdefg" into a 5-byte buffer copies
  // "abcd", writes NUL at index 4 and returns 4.
  size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int32_t>(length);
}

// Runs one operation with a fresh COM scope, configuration system and administration object.
template <typename R, typename Work>
R Administer(R failure, Work work) {
  try {
    // com is declared first, so it is destroyed last: the configuration objects are released while
    // the COM scope is still alive.
    win32::ComScope com;
    std::unique_ptr<IisConfigSystem> config = OpenIisConfigSystem();
    if (!config) return failure;
    Win32IisCommandRunner runner;
    IisConfigAdministration admin(*config, runner, WindowsFolder());
    return work(admin);
  } catch (...) {
    return failure;
  }
}

IisFlag Flag(bool value) { return value ? 1 : 0; }

// Maps the export's runtime codes. Any other code, such as 0 or 3, means no ASP.NET runtime.
AspNetRuntime Runtime(int32_t code) {
  switch (code) {
    case 1: return AspNetRuntime::V11;
    case 2: return AspNetRuntime::V20;
    case 4: return AspNetRuntime::V40;
  }
  return AspNetRuntime::None;
}

IisFlag GetReading(char* buffer, int32_t size, const IisConfigAdministration::Reading& reading) {
  // The reading's text is copied even when it failed; the client then treats the false flag as no
  // value.
  CopyText(reading.text, buffer, size);
  return Flag(reading.ok);
}

}  // namespace

}  // namespace qm

using namespace qm;

extern "C" {

int32_t __stdcall GetIISSiteList(char* buffer, int32_t size) {
  // The buffer is emptied first, so a failure inside Administer leaves the empty text rather than
  // stale bytes.
  CopyText("", buffer, size);
  return Administer(int32_t{0}, [&](IisConfigAdministration& a) { return CopyText(a.SiteList(), buffer, size); });
}

int32_t __stdcall GetIISSiteIndex(const char* description, int32_t* siteIndex) {
  // Zeroing first means that when Administer fails, the out parameter holds 0, just as the return
  // value does.
  if (siteIndex) *siteIndex = 0;
  int32_t index = Administer(int32_t{0}, [&](IisConfigAdministration& a) { return a.SiteIndex(Text(description)); });
  if (siteIndex) *siteIndex = index;
  return index;
}

IisFlag __stdcall GetIISProperty(int32_t site, const char* folder, const char* name, char* buffer, int32_t size) {
  CopyText("", buffer, size);
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) {
    // The plain export reads through GetSetting; the "Ex" export below uses GetProperty.
    return GetReading(buffer, size, a.GetSetting(site, Text(folder), Text(name)));
  });
}

IisFlag __stdcall GetIISPropertyEx(int32_t site, const char* folder, const char* name, char* buffer, int32_t size) {
  CopyText("", buffer, size);
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) {
    return GetReading(buffer, size, a.GetProperty(site, Text(folder), Text(name)));
  });
}

IisFlag __stdcall SetIISProperty(int32_t site, const char* folder, const char* name, const char* value) {
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) {
    return Flag(a.SetSetting(site, Text(folder), Text(name), Text(value)));
  });
}

IisFlag __stdcall SetIISPropertyEx(int32_t site, const char* folder, const char* name, const char* value) {
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) {
    return Flag(a.SetProperty(site, Text(folder), Text(name), Text(value)));
  });
}

IisFlag __stdcall CreateIISSite(const char* description, const char* siteIndex, const char* ip, const char* hostHeader,
                                const char* port, const char* sslPort, int32_t connectionTimeout, IisFlag keepAlive,
                                IisFlag logging, IisFlag asp, IisFlag executables, IisFlag unlimited,
                                IisFlag parameter13, int32_t maxConnections, int32_t serverSize) {
  // The spec is filled outside Administer; only the configuration work runs under the COM scope
  // and the catch.
  IisSiteSpec spec;
  spec.description = Text(description);
  spec.siteIndex = Text(siteIndex);
  spec.ipAddress = Text(ip);
  spec.hostHeader = Text(hostHeader);
  spec.port = Text(port);
  spec.sslPort = Text(sslPort);
  spec.connectionTimeout = connectionTimeout;
  spec.keepAlive = keepAlive;
  spec.logging = logging;
  spec.enableAsp = asp;
  spec.enableExecutables = executables;
  spec.unlimitedConnections = unlimited;
  spec.parameter13 = parameter13;
  spec.maxConnections = maxConnections;
  spec.serverSize = serverSize;
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) { return Flag(a.CreateSite(spec)); });
}

IisFlag __stdcall CreateIISSiteFolder(const char* folder, int32_t siteIndex, const char* physicalPath,
                                      IisFlag readSource, IisFlag read, IisFlag write, IisFlag browse, IisFlag log,
                                      IisFlag index, int32_t applicationMode, int32_t executePermission,
                                      IisFlag defaultDocument, const char* defaultDocuments, const char* footer,
                                      IisFlag anonymous, IisFlag windows, IisFlag basic, const char* mimeMap,
                                      const char* applicationPool, int32_t runtime) {
  IisFolderSpec spec;
  spec.folder = Text(folder);
  spec.siteIndex = siteIndex;
  spec.physicalPath = Text(physicalPath);
  spec.readSource = readSource;
  spec.read = read;
  spec.write = write;
  spec.directoryBrowsing = browse;
  spec.logVisits = log;
  spec.contentIndexed = index;
  spec.applicationMode = applicationMode;
  spec.executePermission = executePermission;
  spec.defaultDocumentEnabled = defaultDocument;
  spec.defaultDocuments = Text(defaultDocuments);
  spec.documentFooter = Text(footer);
  spec.anonymousAccess = anonymous;
  spec.windowsAuthentication = windows;
  spec.basicAuthentication = basic;
  spec.mimeMap = Text(mimeMap);
  spec.applicationPool = Text(applicationPool);
  // The runtime code arrives as an integer and is translated by Runtime.
  spec.runtime = Runtime(runtime);
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) { return Flag(a.CreateFolder(spec)); });
}

IisFlag __stdcall DeleteIISSiteFolder(int32_t siteIndex, const char* folder) {
  // A null folder becomes the empty text before it reaches DeleteFolder.
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) { return Flag(a.DeleteFolder(siteIndex, Text(folder))); });
}

IisFlag __stdcall DeleteIISSite(int32_t siteIndex) {
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) { return Flag(a.DeleteSite(siteIndex)); });
}

IisFlag __stdcall ControlIISSite(int32_t siteIndex, int32_t action) {
  return Administer(IisFlag{0}, [&](IisConfigAdministration& a) { return Flag(a.ControlSite(siteIndex, action)); });
}

int32_t __stdcall GetIISAnonUser(char* buffer, int32_t size) {
  CopyText("", buffer, size);
  return Administer(int32_t{0}, [&](IisConfigAdministration& a) { return CopyText(a.AnonymousUser(), buffer, size); });
}

int32_t __stdcall GetIISSiteState(int32_t siteIndex) {
  // The failure value here is -1 rather than 0, unlike the other integer exports.
  return Administer(int32_t{-1}, [&](IisConfigAdministration& a) { return a.SiteState(siteIndex); });
}

// The engine does not reach this export; it answers an empty text.
int32_t __stdcall GetIISUniqueAccountID(char* buffer, int32_t size) { return CopyText("", buffer, size); }

}  // extern "C"
