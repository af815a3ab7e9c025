/*
 * Reads the assembly names and versions of a Windows Installer package through msi.dll functions
 * bound when the reader runs. MsiDatabaseApi holds the library and its function pointers, and
 * Handle closes each MSI handle through that table. Column runs one query and collects the first
 * field of every row. ReadPackageAssemblies asks, for each component of the MsiAssembly table, for
 * its Name and Version rows, then pairs the two lists by position.
 */
#include "system/package_assemblies_win32.h"

#include <windows.h>
#include <msiquery.h>

#include "win32/system_library.h"

namespace qm {

namespace {

// The few database functions of msi.dll the reader needs, bound at run time.
struct MsiDatabaseApi {
  decltype(&::MsiOpenDatabaseA) openDatabase = nullptr;
  decltype(&::MsiDatabaseOpenViewA) openView = nullptr;
  decltype(&::MsiViewExecute) execute = nullptr;
  decltype(&::MsiViewFetch) fetch = nullptr;
  decltype(&::MsiViewClose) close = nullptr;
  decltype(&::MsiCreateRecord) createRecord = nullptr;
  decltype(&::MsiRecordSetStringA) setString = nullptr;
  decltype(&::MsiRecordGetStringA) getString = nullptr;
  decltype(&::MsiCloseHandle) closeHandle = nullptr;
  // Members are initialized before the constructor body runs, so the lookups below find the
  // library loaded.
  win32::Library library = win32::LoadSystemLibrary("msi.dll");

  MsiDatabaseApi() {
    openDatabase = library.Function<decltype(openDatabase)>("MsiOpenDatabaseA");
    openView = library.Function<decltype(openView)>("MsiDatabaseOpenViewA");
    execute = library.Function<decltype(execute)>("MsiViewExecute");
    fetch = library.Function<decltype(fetch)>("MsiViewFetch");
    close = library.Function<decltype(close)>("MsiViewClose");
    createRecord = library.Function<decltype(createRecord)>("MsiCreateRecord");
    setString = library.Function<decltype(setString)>("MsiRecordSetStringA");
    getString = library.Function<decltype(getString)>("MsiRecordGetStringA");
    closeHandle = library.Function<decltype(closeHandle)>("MsiCloseHandle");
  }
  bool Complete() const {
    return openDatabase && openView && execute && fetch && close && createRecord && setString && getString &&
           closeHandle;
  }
};

// Owns one MSI handle and closes it at scope exit; it refers to the table, which must outlive it.
class Handle {
 public:
  explicit Handle(const MsiDatabaseApi& api) : api_(api) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h_) api_.closeHandle(h_);
  }
  MSIHANDLE* Put() { return &h_; }
  MSIHANDLE get() const { return h_; }

 private:
  const MsiDatabaseApi& api_;
  MSIHANDLE h_ = 0;
};

// Strings are read into buffers of this many characters, as the package's names
// and versions need no more.
constexpr DWORD kStringBuffer = 10240;

std::string Field(const MsiDatabaseApi& api, MSIHANDLE record, unsigned field) {
  std::string text(kStringBuffer, '\0');
  // size goes in as the buffer's capacity and comes back as the string's length without its NUL,
  // which resize keeps. Any other status, including a value longer than the buffer, yields an
  // empty string.
  DWORD size = kStringBuffer;
  if (api.getString(record, field, text.data(), &size) != ERROR_SUCCESS) return {};
  text.resize(size);
  return text;
}

// Every value of the first column a query returns; the component of the query's
// one parameter, when given.
std::vector<std::string> Column(const MsiDatabaseApi& api, MSIHANDLE database, const char* query,
                                const std::string* component) {
  std::vector<std::string> values;
  Handle view(api);
  if (api.openView(database, query, view.Put()) != ERROR_SUCCESS) return values;
  // Left at 0 when no component is given, so the view executes without parameters.
  Handle parameters(api);
  if (component) {
    *parameters.Put() = api.createRecord(1);
    api.setString(parameters.get(), 1, component->c_str());
  }
  if (api.execute(view.get(), parameters.get()) != ERROR_SUCCESS) return values;
  for (;;) {
    Handle record(api);
    // Any status but success ends the loop, including the end of the rows.
    if (api.fetch(view.get(), record.Put()) != ERROR_SUCCESS) break;
    values.push_back(Field(api, record.get(), 1));
  }
  api.close(view.get());
  return values;
}

}  // namespace

std::vector<PackageAssembly> ReadPackageAssemblies(const std::string& package) {
  MsiDatabaseApi api;
  if (!api.Complete()) return {};
  Handle database(api);
  if (api.openDatabase(package.c_str(), MSIDBOPEN_READONLY, database.Put()) != ERROR_SUCCESS) return {};
  std::vector<std::string> names, versions;
  // The first column of MsiAssembly is taken as the component key for the name and version
  // lookups.
  for (const std::string& component : Column(api, database.get(), "SELECT * FROM `MsiAssembly`", nullptr)) {
    // The component goes in as a parameter: a key is data, never part of the query.
    for (const std::string& name : Column(api, database.get(),
                                          "SELECT `Value` FROM `MsiAssemblyName` WHERE `Component_`=? AND "
                                          "`Name`='Name'",
                                          &component))
      names.push_back(name);
    for (const std::string& version : Column(api, database.get(),
                                             "SELECT `Value` FROM `MsiAssemblyName` WHERE `Component_`=? AND "
                                             "`Name`='Version'",
                                             &component))
      versions.push_back(version);
  }
  std::vector<PackageAssembly> assemblies;
  // Names and versions are paired by index. Two names with one version give counts 2 and 1, so the
  // result is empty.
  if (names.size() != versions.size()) return assemblies;
  for (size_t i = 0; i < names.size(); ++i) assemblies.push_back({names[i], versions[i]});
  return assemblies;
}

}  // namespace qm
