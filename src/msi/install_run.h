// One run of Windows Installer, as the install thread (TMSIThread) performs it:
// the properties file, the package edits, the call for the kind of run with
// its command line (tried again while another installation is in progress),
// the messages and progress through the engine's handler, and the outcome.
// Everything outside the engine comes in through interfaces, so that the run
// can be followed step by step with fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "msi/command_line.h"
#include "msi/installer_api.h"
#include "msi/installer_state.h"
#include "msi/properties_file.h"
#include "msi/source_list.h"
#include "ui/messages/installer_messages.h"

namespace qm::msi {

// The Property-table edits of one run (not for a patch).
struct PropertyEdits {
  std::vector<PropertyAssignment> assignments;  // secrets excluded: they go on the command line
  std::vector<std::string> hiddenNames;         // added to MsiHiddenProperties
  bool newInstance = false;
  bool regenerateComponentIds = false;  // new instance, not yet done in this process
  std::string productCode;              // PRODUCTCODE
  std::string revisionCode;             // REVISIONCODE: the new package code
};

// The edits of the package copy (the database functions of msi.dll). A
// database that cannot be opened is left as it is.
class PackageEditor {
 public:
  virtual ~PackageEditor() = default;
  // True when the component identifiers were regenerated.
  virtual bool ApplyProperties(const std::string& package, const PropertyEdits& edits) = 0;
  virtual void SetPlatform(const std::string& package, const std::string& bitnessMode) = 0;
  virtual void MarkNoElevation(const std::string& package) = 0;
};

// The machine as the run needs it.
class InstallMachine {
 public:
  virtual ~InstallMachine() = default;
  // Removes the installer's leftover temporary packages of the product (values
  // of "...\Installer\TempPackages" whose name holds the code). Errors ignored.
  virtual void RemoveTempPackages(const std::string& upperProductCode) = 0;
  // The short (8.3) form of a path; empty when there is none.
  virtual std::string ShortPath(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual bool PathExists(const std::string& path) = 0;
  virtual void CreateFolder(const std::string& path) = 0;
  // Creates the file anew, readable and writable by its owner alone.
  virtual bool WritePrivateFile(const std::string& path, const std::string& content) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  virtual std::string TempFolder() = 0;  // with a trailing backslash
  virtual bool NtFamily() = 0;
  // The current user as "domain\user".
  virtual std::string QualifiedUser() = 0;
  // The system's message text for an error code.
  virtual std::string SystemMessage(unsigned code) = 0;
  virtual std::string DateTime() = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  virtual SourceListKeys& SourceLists() = 0;
};

// The thread around the run.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void Report(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t position) = 0;
  // The user cancelled (KUVO_thCancelled), or the thread was asked to stop.
  virtual bool Cancelled() = 0;
  // Shows one of the installer's boxes, from the installer's thread.
  virtual int ShowBox(const ui::InstallerBox& box) = 0;
  // The shell's pins, on the GUI thread: unpinned before the installer runs,
  // pinned after it succeeded.
  virtual void ShellUpdate(bool pin) = 0;
  // One line of the trace (the trace file is named).
  virtual void TraceLine(std::string_view line) = 0;
};

struct RunParameters {
  RunKind kind = RunKind::Install;
  std::string package;      // the .msi (the .msp for a patch)
  std::string target;       // TARGETDIR, path-expanded
  std::string productCode;  // PRODUCTCODE
  std::string dataFolder;   // the source of the package's files
  std::string setupFolder;  // the installed product's setup (a patch's source)
  std::string cacheFolder;  // the installer cache folder of this revision
  std::string bitnessMode = "Win32";
  bool allUsers = false;
  bool disableRollback = false;
  bool disableRestartManager = false;
  std::vector<NamedValue> properties;  // the run's property list, values expanded again; no secrets
  std::vector<NamedValue> variables;   // the script variables, values expanded again; no secrets
  PropertyEdits edits;
  std::vector<PropertyAssignment> secretProperties;
  std::string traceFile;  // empty: no log
  std::string caption;    // the message caption
  bool silent = false;    // SILENT: no boxes
};

struct RunOutcome {
  bool failed = false;
  bool restart = false;
  std::string message;    // the failure's text
  std::string lastError;  // the last error the installer reported through the handler
  bool componentIdsRegenerated = false;
};

// The derived paths of a run.
struct DerivedPaths {
  std::string msiFolder;   // the package's folder, short form when available, with a backslash
  std::string dataFolder;  // short form when available
  std::string mediaPath;   // the data folder's parent without its drive
  bool quote = false;      // a short form was missing or still holds a blank
};
DerivedPaths DerivePaths(InstallMachine& machine, const std::string& package, const std::string& dataFolder);
// "C:\Setup\data\" -> "\Setup\"; "\\server\share\Setup\data\" -> "\Setup\".
std::string MediaPathOf(const std::string& dataFolder);

// The message types the handler is given: every kind it answers, the files-in-use
// messages included.
extern const unsigned kMessageFilter;

// Trailing blanks, control characters and dots of a system message removed.
std::string TrimSystemMessage(std::string_view text);

RunOutcome RunInstallation(const RunParameters& p, InstallerApi& api, PackageEditor& editor, InstallMachine& machine,
                           RunHost& host);

// The runner's result: 0 cancelled, -1 failed, 1 complete, 2 complete with a
// restart needed. A cancel that came too late to stop the installer counts as
// success.
int RunResult(bool cancelled, const RunOutcome& outcome);
// "CANCEL", "ERROR", "COMPLETE", "REBOOT".
const char* RunResultText(int result);

}  // namespace qm::msi
