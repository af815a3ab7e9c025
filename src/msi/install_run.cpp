/*
 * Drives one installer run from start to outcome through the InstallerApi, PackageEditor,
 * InstallMachine and RunHost interfaces. RunInstallation clears leftover temporary packages,
 * derives short paths, writes the private properties file and edits the package. Unless cancelled,
 * it opens the trace and routes messages to an InstallerMessageHandler. It then makes one call:
 * ApplyPatch, the package-handle removal, or InstallProduct, each retried while another
 * installation is busy. Scoped helpers delete the properties file, close the package handle and
 * unroute messages on every way out, and the result code is mapped to failure, restart or success.
 */
#include "msi/install_run.h"

#include "script/comma_text.h"
#include "script/text.h"

namespace qm::msi {

namespace {

// No user interface of the installer's own but the source resolution.
constexpr unsigned kInternalUiLevel = 258;
// Everything but the extra debugging output, into the trace file, appended and
// flushed line by line.
constexpr unsigned kLogMode = 16351;
constexpr unsigned kLogAttributes = 3;
// The filter the message handler was first given leaves out the files-in-use
// messages (type 5 and the Restart Manager's 25), whose boxes the user must see.
constexpr unsigned kBaseFilter = 32735;
constexpr unsigned kFilesInUseBit = 1u << 5;
constexpr unsigned kRmFilesInUseBit = 1u << 25;

// Pause between retries in CallWhileBusy while the installer answers kAlreadyRunning.
constexpr unsigned kBusyWaitMs = 3141;
constexpr int kRebootAtEnd = 18, kRebootNow = 19;  // the installer's run modes
constexpr const char* kInstallerText = "Windows Installer";
constexpr const char* kGeneralFailure = "General setup failure";
constexpr const char* kCancelledText = "Setup cancelled";

// Deletes the properties file on every way out of the run.
class PropertiesFile {
 public:
  // The destructor removes the file on a normal return, an early return on cancel, or an
  // exception. Errors from RemoveFile are swallowed because a destructor must not throw during
  // unwinding.
  PropertiesFile(InstallMachine& machine, std::string path) : machine_(machine), path_(std::move(path)) {}
  ~PropertiesFile() {
    try {
      machine_.RemoveFile(path_);
    } catch (...) {
    }
  }
  PropertiesFile(const PropertiesFile&) = delete;
  PropertiesFile& operator=(const PropertiesFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  InstallMachine& machine_;
  std::string path_;
};

// The package handle of the removal route, closed once.
class PackageHandle {
 public:
  // A handle of 0 means OpenPackage never filled it, so the destructor closes only a real handle;
  // Put hands OpenPackage the slot to write into.
  explicit PackageHandle(InstallerApi& api) : api_(api) {}
  ~PackageHandle() {
    if (handle_) api_.CloseHandle(handle_);
  }
  PackageHandle(const PackageHandle&) = delete;
  PackageHandle& operator=(const PackageHandle&) = delete;
  MsiHandle& Put() { return handle_; }
  MsiHandle get() const { return handle_; }

 private:
  InstallerApi& api_;
  MsiHandle handle_ = 0;
};

// The message handler is routed to for as long as the call lasts.
class RoutedMessages {
 public:
  // Routing ends in the destructor, so the handler, a local of RunInstallation, is never called
  // after the routed scope closes.
  RoutedMessages(InstallerApi& api, ui::InstallerMessageHandler& handler) : api_(api) {
    api_.SetExternalUi(&handler, kMessageFilter);
  }
  ~RoutedMessages() { api_.SetExternalUi(nullptr, 0); }
  RoutedMessages(const RoutedMessages&) = delete;
  RoutedMessages& operator=(const RoutedMessages&) = delete;

 private:
  InstallerApi& api_;
};

// Returns the short form when one exists. Quote is only ever set, never cleared, so one path with
// no short form or one still holding a blank makes the whole run quote. Example: a path with no
// short form is returned unchanged and sets quote.
std::string ShortOrLong(InstallMachine& machine, const std::string& path, bool& quote) {
  std::string shortForm = machine.ShortPath(path);
  if (shortForm.empty() || shortForm.find(' ') != std::string::npos) quote = true;
  return shortForm.empty() ? path : shortForm;
}

// Alternates names and values for ToCommaText: {("A","1"),("B","2")} becomes A, 1, B, 2.
std::vector<std::string> Flatten(const std::vector<NamedValue>& pairs) {
  std::vector<std::string> items;
  for (const auto& [name, value] : pairs) {
    items.push_back(name);
    items.push_back(value);
  }
  return items;
}

void WriteTraceHeader(const RunParameters& p, const DerivedPaths& paths, InstallMachine& machine, RunHost& host) {
  // The trace file's folder is created first, so the log that EnableLog opens afterwards has a
  // place to go.
  machine.CreateFolder(ExtractFileDir(p.traceFile));
  auto section = [&](const char* title, const std::string& content) {
    host.TraceLine(title);
    host.TraceLine(content);
  };
  host.TraceLine("=== " + p.caption + ": Applying Changes @" + machine.DateTime() + " ===");
  section("*** Variables ***", ToCommaText(Flatten(p.variables)));
  section("*** Properties ***", ToCommaText(Flatten(p.properties)));
  section("*** MSI Database ***", p.package);
  section("*** GUID ***", p.productCode);
  section("*** Data Directory ***", paths.dataFolder);
  section("*** Media Directory ***", paths.mediaPath);
  section("*** MSI Directory ***", paths.msiFolder);
  host.TraceLine("");
}

// Calls the installer until it is no longer busy with another installation
// (or the user gives up waiting).
unsigned CallWhileBusy(RunHost& host, InstallMachine& machine, const std::function<unsigned()>& call) {
  unsigned result = call();
  // Dots cycle 1, 2, 3, 1 (dots % 3 + 1) in the full-bar report. A cancel ends the loop and
  // returns kAlreadyRunning, which the caller then treats as a failure.
  for (int dots = 1; result == msi_result::kAlreadyRunning && !host.Cancelled(); dots = dots % 3 + 1) {
    host.Report(std::string(kInstallerText) + std::string(dots, '.'), 0, 100, 100);
    machine.Sleep(kBusyWaitMs);
    result = call();
  }
  return result;
}

unsigned RemoveThroughPackage(const RunParameters& p, const DerivedPaths& paths, InstallerApi& api,
                              InstallMachine& machine, RunHost& host, bool& restart) {
  PackageHandle package(api);
  // An open failure is returned as it stands, with restart left false.
  unsigned opened = api.OpenPackage(p.package, package.Put());
  if (opened != msi_result::kSuccess) return opened;
  // Values are quoted whenever DerivePaths set quote for any path.
  auto value = [&](const std::string& v) { return paths.quote ? Quoted(v) : v; };
  api.SetProperty(package.get(), "ALLUSERS", p.allUsers ? "1" : "");
  api.SetProperty(package.get(), "REMOVE", "ALL");
  api.SetProperty(package.get(), "SRCDIR", value(paths.dataFolder));
  api.SetProperty(package.get(), "SOURCELIST", value(paths.dataFolder + ";" + paths.msiFolder));
  api.SetProperty(package.get(), "MEDIAPACKAGEPATH", value(paths.mediaPath));
  api.SetProperty(package.get(), "REBOOT", "R");
  unsigned result = CallWhileBusy(host, machine, [&] { return api.DoAction(package.get(), "INSTALL"); });
  // Read from the handle after the action whatever its result; the caller honours it only on
  // success.
  restart = api.GetMode(package.get(), kRebootAtEnd) || api.GetMode(package.get(), kRebootNow);
  return result;
}

}  // namespace

// The base filter plus bits 5 and 25, so the files-in-use boxes reach the handler.
const unsigned kMessageFilter = kBaseFilter | kFilesInUseBit | kRmFilesInUseBit;

std::string MediaPathOf(const std::string& dataFolder) {
  std::string parent = ExtractFileDir(WithoutTrailingBackslash(dataFolder));
  size_t rest = 0;
  // A drive letter drops its first two characters. A UNC parent drops everything before the
  // separator that follows the share: "\\server\share\Setup" gives rest 14 and "\Setup". A bare
  // "\\server" gives an empty result, and any other form is kept whole.
  if (parent.size() >= 2 && parent[1] == ':') {
    rest = 2;
  } else if (parent.rfind("\\\\", 0) == 0) {
    // "\\server\share" is the drive of a network path.
    size_t server = parent.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : parent.find('\\', server + 1);
    rest = share == std::string::npos ? parent.size() : share;
  }
  return parent.substr(rest);
}

DerivedPaths DerivePaths(InstallMachine& machine, const std::string& package, const std::string& dataFolder) {
  DerivedPaths paths;
  // The package folder and the data folder feed the same quote flag; the media path comes from the
  // data folder's possibly shortened form.
  paths.msiFolder = WithTrailingBackslash(ShortOrLong(machine, ExtractFileDir(package), paths.quote));
  paths.dataFolder = ShortOrLong(machine, dataFolder, paths.quote);
  paths.mediaPath = MediaPathOf(paths.dataFolder);
  return paths;
}

std::string TrimSystemMessage(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    unsigned char c = static_cast<unsigned char>(text[end - 1]);
    // Blanks, dots and control characters below 0x20 are skipped from the end, so "Access is
    // denied.\r\n" becomes "Access is denied"; bytes above 0x7F count as text because c is
    // unsigned.
    if (c != ' ' && c != '.' && c >= 0x20) break;
    --end;
  }
  return std::string(text.substr(0, end));
}

RunOutcome RunInstallation(const RunParameters& p, InstallerApi& api, PackageEditor& editor, InstallMachine& machine,
                           RunHost& host) {
  RunOutcome out;
  const bool patch = p.kind == RunKind::Patch;
  // The file is named after the product code in the temp folder and is removed on every return.
  PropertiesFile propertiesFile(machine, machine.TempFolder() + p.productCode);

  machine.RemoveTempPackages(ToUpper(p.productCode));
  // A patch never creates the data folder.
  if (!patch && !machine.FolderExists(p.dataFolder)) machine.CreateFolder(p.dataFolder);
  DerivedPaths paths = DerivePaths(machine, p.package, p.dataFolder);
  std::string setupFolder = p.setupFolder;
  bool quoteSetup = false;
  // A patch's setup folder is shortened only when it exists and has a short form; quoteSetup is
  // judged on the final form for every kind.
  if (patch && machine.FolderExists(setupFolder)) {
    std::string shortForm = machine.ShortPath(setupFolder);
    if (!shortForm.empty()) setupFolder = shortForm;
  }
  quoteSetup = setupFolder.find(' ') != std::string::npos;

  host.Report(kInstallerText, 0, 100, 0);
  PropertiesFileInput file;
  file.patch = patch;
  file.uninstall = p.kind == RunKind::Uninstall;
  file.dataFolder = p.dataFolder;
  file.mediaPath = paths.mediaPath;
  file.setupFolder = setupFolder;
  file.properties = p.properties;
  file.variables = p.variables;
  file.pathExists = [&](const std::string& path) { return machine.PathExists(path); };
  machine.WritePrivateFile(propertiesFile.Path(), PropertiesFileText(file));

  host.Report(kInstallerText, 0, 100, 50);
  // A patch's package gets no property edits, so componentIdsRegenerated stays false.
  if (!patch) out.componentIdsRegenerated = editor.ApplyProperties(p.package, p.edits);
  host.Report(kInstallerText, 0, 100, 100);
  editor.SetPlatform(p.package, p.bitnessMode);
  editor.MarkNoElevation(p.package);

  // Queried before the call, so the command line reflects the product's state before this run.
  const bool installed = api.QueryProductState(p.productCode) == kProductInstalled;

  // Checked only after the edits; the package edits already made stay in place.
  if (host.Cancelled()) {
    // Nothing was installed: the run must not be taken for a success.
    out.failed = true;
    out.message = kCancelledText;
    return out;
  }

  if (!p.traceFile.empty()) {
    WriteTraceHeader(p, paths, machine, host);
    api.EnableLog(kLogMode, p.traceFile, kLogAttributes);
  }
  api.SetInternalUi(kInternalUiLevel);
  // The progress callback returns false once the host is cancelled, which is how a cancel reaches
  // the installer during the call.
  ui::InstallerMessageHandler handler(
      p.silent, [&](const ui::InstallerBox& box) { return host.ShowBox(box); },
      [&](const std::string& text, std::int64_t minimum, std::int64_t total, std::int64_t position) {
        host.Report(text, minimum, total, position);
        return !host.Cancelled();
      });
  unsigned result = msi_result::kSuccess;
  {
    RoutedMessages routed(api, handler);
    if (p.kind == RunKind::Uninstall)
      PointSourceListAtSetup(machine.SourceLists(), p.productCode, paths.msiFolder, paths.dataFolder,
                             paths.mediaPath);

    CommandLineInput line;
    line.kind = p.kind;
    line.allUsers = p.allUsers;
    line.disableRollback = p.disableRollback;
    line.disableRestartManager = p.disableRestartManager;
    line.installed = installed;
    line.advertised = machine.FolderExists(WithTrailingBackslash(p.cacheFolder) + "__ad");
    line.ntFamily = machine.NtFamily();
    line.target = p.target;
    line.dataFolder = paths.dataFolder;
    line.msiFolder = paths.msiFolder;
    line.mediaPath = paths.mediaPath;
    line.quote = paths.quote;
    line.setupFolder = setupFolder;
    line.quoteSetupFolder = quoteSetup;
    if (!patch) line.secretProperties = p.secretProperties;

    // Pins are removed before the call and restored only when the run did not fail.
    host.ShellUpdate(false);
    bool restartMode = false;
    if (patch) {
      std::string commandLine = BuildCommandLine(line);
      std::string user = machine.QualifiedUser();
      // The setup folder is registered as a source for no particular user and for the current user
      // before the patch is applied.
      api.SourceListAddSource(p.productCode, "", setupFolder);
      api.SourceListAddSource(p.productCode, user, setupFolder);
      result = CallWhileBusy(host, machine, [&] { return api.ApplyPatch(p.package, commandLine); });
    } else if (UsesPackageHandle(line)) {
      result = RemoveThroughPackage(p, paths, api, machine, host, restartMode);
    } else {
      std::string commandLine = BuildCommandLine(line);
      result = CallWhileBusy(host, machine, [&] { return api.InstallProduct(p.package, commandLine); });
    }
    // Only the package-handle route sets restartMode.
    if (restartMode && result == msi_result::kSuccess) out.restart = true;
  }
  out.lastError = handler.Progress().lastError;

  // Success leaves the flags alone; 1641 and 3010 succeed with a restart; any other code,
  // kUserExit included, fails with the trimmed system text.
  if (result == msi_result::kSuccess) {
  } else if (result == msi_result::kRebootInitiated || result == msi_result::kRebootRequired) {
    out.restart = true;
  } else {
    out.failed = true;
    out.message = TrimSystemMessage(machine.SystemMessage(result));
  }
  if (!out.failed) host.ShellUpdate(true);
  // Fallback order: system text, then the handler's last error, then the general failure text; a
  // single trailing dot is then dropped, e.g. "Disk full." becomes "Disk full".
  if (out.failed && out.message.empty()) out.message = out.lastError.empty() ? kGeneralFailure : out.lastError;
  if (!out.message.empty() && out.message.back() == '.') out.message.pop_back();
  return out;
}

int RunResult(bool cancelled, const RunOutcome& outcome) {
  // Failed and cancelled gives 0, failed alone gives -1; a cancel after a successful run still
  // gives 1, or 2 with a restart.
  if (outcome.failed) return cancelled ? 0 : -1;
  return outcome.restart ? 2 : 1;
}

const char* RunResultText(int result) {
  switch (result) {
    case 0:
      return "CANCEL";
    case 1:
      return "COMPLETE";
    case 2:
      return "REBOOT";
    // Any other value, -1 included, maps to ERROR.
    default:
      return "ERROR";
  }
}

}  // namespace qm::msi
