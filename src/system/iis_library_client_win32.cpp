/*
 * Carries each engine request to the setup's IIS 7 administration libraries, which are written
 * into the support folder on first need. EnsureWritten fixes the two library paths, WithFunction
 * loads the chosen library and looks up one export for the length of a single call, and each
 * IisAdministration method packs its arguments into that export's stdcall signature. Text results
 * come back through TextBuffer, a kIisBufferSize-byte buffer the export fills. When a library or
 * an export is missing, the method returns its failure value (empty text, 0, empty optional or
 * false). A write failure is thrown instead.
 */
#include "system/iis_library_client_win32.h"

#include <windows.h>

#include <vector>

#include "script/script_error.h"
#include "system/iis_library_api.h"
#include "win32/handles.h"

namespace qm {

namespace ex = iis_exports;

namespace {

// A caller buffer of the libraries' contract and the text left in it.
class TextBuffer {
 public:
  // Starts zero-filled, so an export that writes nothing leaves an empty text.
  TextBuffer() : data_(kIisBufferSize, '\0') {}
  char* data() { return data_.data(); }
  int32_t size() const { return kIisBufferSize; }
  std::string Text() {
    // Forcing the last byte to NUL keeps the string constructor inside the vector even if an
    // export filled every byte without a terminator.
    data_.back() = '\0';
    return std::string(data_.data());
  }

 private:
  std::vector<char> data_;
};

}  // namespace

// Both paths must be known to skip the write; if only one is set, both libraries are written
// again.
void IisLibraryClient::EnsureWritten() {
  if (!plain_.empty() && !extended_.empty()) return;
  // The plain library serves every call except the extended property reads and writes.
  plain_ = libraries_.Write(supportFolder_, kIisLibraryResource, kIisLibraryFile);
  extended_ = libraries_.Write(supportFolder_, kIisExtendedLibraryResource, kIisExtendedLibraryFile);
  if (plain_.empty() || extended_.empty())
    throw ScriptError("Cannot write the IIS administration libraries into the support folder");
}

// Loads the library, calls the function and unloads it again; the failure value
// when either is missing.
template <typename F, typename R, typename Call>
R IisLibraryClient::WithFunction(bool extended, const char* name, R failure, Call call) {
  EnsureWritten();
  // The library object lives only inside this call, so the lambda must turn whatever it reads into
  // owned values, as TextBuffer::Text does, before it returns.
  win32::Library library = win32::Library::Load((extended ? extended_ : plain_).c_str());
  F function = library.Function<F>(name);
  if (!function) return failure;
  return call(function);
}

std::string IisLibraryClient::SiteList() {
  // The buffer text is taken whatever the export returns, so a failing export yields whatever it
  // left there, or the empty text of a fresh buffer.
  return WithFunction<ex::GetIISSiteList>(false, "GetIISSiteList", std::string(), [](auto f) {
    TextBuffer buffer;
    f(buffer.data(), buffer.size());
    return buffer.Text();
  });
}

int32_t IisLibraryClient::SiteIndex(const std::string& description) {
  // The result is the export's return value; the out parameter is only a place for the export to
  // write and is dropped. Zero means no site matched or the export was missing.
  return WithFunction<ex::GetIISSiteIndex>(false, "GetIISSiteIndex", int32_t{0}, [&](auto f) {
    int32_t index = 0;
    return f(description.c_str(), &index);
  });
}

std::optional<std::string> IisLibraryClient::GetProperty(const IisPropertyAddress& a) {
  // The extended flag picks both the library file and the export name, because only the extended
  // library exports the "Ex" functions.
  const char* name = a.extended ? "GetIISPropertyEx" : "GetIISProperty";
  return WithFunction<ex::GetIISProperty>(a.extended, name, std::optional<std::string>(), [&](auto f) {
    TextBuffer buffer;
    // A failed read leaves the library's message in the buffer: it is no value.
    if (!f(a.siteIndex, a.folder.c_str(), a.name.c_str(), buffer.data(), buffer.size()))
      return std::optional<std::string>();
    return std::optional<std::string>(buffer.Text());
  });
}

bool IisLibraryClient::SetProperty(const IisPropertyAddress& a, const std::string& value) {
  const char* name = a.extended ? "SetIISPropertyEx" : "SetIISProperty";
  // A nonzero one-byte flag counts as success.
  return WithFunction<ex::SetIISProperty>(a.extended, name, false, [&](auto f) {
    return f(a.siteIndex, a.folder.c_str(), a.name.c_str(), value.c_str()) != 0;
  });
}

bool IisLibraryClient::CreateSite(const IisSiteSpec& s) {
  return WithFunction<ex::CreateIISSite>(false, "CreateIISSite", false, [&](auto f) {
    // The site index travels as text here, unlike the folder and delete calls, which take it as a
    // number.
    return f(s.description.c_str(), s.siteIndex.c_str(), s.ipAddress.c_str(), s.hostHeader.c_str(), s.port.c_str(),
             s.sslPort.c_str(), s.connectionTimeout, s.keepAlive, s.logging, s.enableAsp, s.enableExecutables,
             s.unlimitedConnections, s.parameter13, s.maxConnections, s.serverSize) != 0;
  });
}

bool IisLibraryClient::CreateFolder(const IisFolderSpec& d) {
  return WithFunction<ex::CreateIISSiteFolder>(false, "CreateIISSiteFolder", false, [&](auto f) {
    return f(d.folder.c_str(), d.siteIndex, d.physicalPath.c_str(), d.readSource, d.read, d.write,
             d.directoryBrowsing, d.logVisits, d.contentIndexed, d.applicationMode, d.executePermission,
             d.defaultDocumentEnabled, d.defaultDocuments.c_str(), d.documentFooter.c_str(), d.anonymousAccess,
             d.windowsAuthentication, d.basicAuthentication, d.mimeMap.c_str(), d.applicationPool.c_str(),
             static_cast<int32_t>(d.runtime)) != 0;
  });
}

bool IisLibraryClient::DeleteSite(int32_t siteIndex) {
  return WithFunction<ex::DeleteIISSite>(false, "DeleteIISSite", false,
                                         [&](auto f) { return f(siteIndex) != 0; });
}

bool IisLibraryClient::DeleteFolder(int32_t siteIndex, const std::string& folder) {
  return WithFunction<ex::DeleteIISSiteFolder>(false, "DeleteIISSiteFolder", false,
                                               [&](auto f) { return f(siteIndex, folder.c_str()) != 0; });
}

// The action code is passed through unchanged; its meaning belongs to the library.
bool IisLibraryClient::ControlSite(int32_t siteIndex, int32_t action) {
  return WithFunction<ex::ControlIISSite>(false, "ControlIISSite", false,
                                          [&](auto f) { return f(siteIndex, action) != 0; });
}

std::string IisLibraryClient::AnonymousUser() {
  return WithFunction<ex::GetIISAnonUser>(false, "GetIISAnonUser", std::string(), [](auto f) {
    TextBuffer buffer;
    f(buffer.data(), buffer.size());
    return buffer.Text();
  });
}

}  // namespace qm
