// "Install ODBC Driver": the driver's files copied into the target folder, then
// the driver registered with the ODBC installer's keys and its usage counted.
#include "native/kinds/catalog_files.h"
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "script/comma_text.h"
#include "script/text.h"

namespace qm::native {

namespace {

// The ODBC installer's driver keys below HKEY_LOCAL_MACHINE; the trailing backslash lets a driver
// name be appended.
constexpr const char* kDrivers = "SOFTWARE\\ODBC\\ODBCINST.INI\\";

// "name=value" lines, split at "$NEWLINE$" and at line breaks.
std::vector<std::string> AttributeLines(const std::string& text) {
  // Empty lines are dropped: "A=1$NEWLINE$$NEWLINE$B=2" gives "A=1" and "B=2".
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(ReplaceAll(text, "$NEWLINE$", "\n")))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool InstallOdbcDriver(NativeRun& run, const Items& items) {
  const std::vector<CatalogFile>* files = CatalogGroup(run, items[0]);
  if (!files) return true;
  std::string folder = WithTrailingBackslash(items[2]);
  bool firstCopied = false;
  for (size_t i = 0; i < files->size(); ++i) {
    std::string source = CatalogSource(run, (*files)[i]);
    CopyResult::Outcome outcome = CopyCatalogFile(run, source, folder + ExtractFileName(source), false).outcome;
    if (outcome == CopyResult::Stopped) return false;
    // Only the first file's outcome counts: it is the driver, and its companion names the setup
    // file.
    if (i == 0) firstCopied = outcome == CopyResult::Copied;
  }
  // A driver file that was not copied (present, kept or ignored) leaves the registry untouched and
  // still answers true.
  if (!firstCopied) return true;

  const std::string& driver = items[1];
  if (!run.Step(driver, 0)) return false;
  NativeMachine& machine = run.Machine();
  std::string key = kDrivers + driver;
  uint32_t usage = 0;
  if (machine.KeyExists(RegRoot::LocalMachine, key, run.View())) {
    std::optional<RegValue> count = machine.ReadValue(RegRoot::LocalMachine, key, "UsageCount", run.View());
    // An existing key without a DWORD UsageCount counts as one use; after the increment a count of
    // 2 becomes 3, and a missing key gives 1.
    usage = count && ValueDword(*count) ? *ValueDword(*count) : 1;
  }
  ++usage;
  std::string driverFile = folder + ExtractFileName((*files)[0].path);
  std::string setupFile = (*files)[0].companion.empty() ? std::string() : folder + (*files)[0].companion;
  // The record is made before any write and is not dropped on a later failure.
  run.Record("Install ODBC Driver", ToCommaText({driver, driverFile, setupFile}));

  auto write = [&](const std::string& k, const std::string& name, const std::string& data, const char* type) {
    return run.WriteRegistryNested(true, "2", k, name, data, type);
  };
  // The empty default value, written through the nested write, creates the key; that value is then
  // deleted directly, outside any Change.
  if (!write(key, "", "", "STRING")) return false;
  run.BeforeChange();
  machine.DeleteValue(RegRoot::LocalMachine, key, "", run.View());
  if (!write(key, "UsageCount", std::to_string(usage), "INTEGER")) return false;
  for (const std::string& line : AttributeLines(items[3])) {
    size_t eq = line.find('=');
    // Lines without '=' are skipped; the split is at the first '=', so a value may hold more of
    // them.
    if (eq == std::string::npos) continue;
    if (!write(key, line.substr(0, eq), line.substr(eq + 1), "STRING")) return false;
  }
  if (!write(key, "Driver", driverFile, "STRING")) return false;
  if (!setupFile.empty() && !write(key, "Setup", setupFile, "STRING")) return false;
  // Lists the driver as Installed among the ODBC drivers.
  if (!write(std::string(kDrivers) + "ODBC Drivers", driver, "Installed", "STRING")) return false;
  TraceItem(driver);
  return true;
}

}  // namespace qm::native
