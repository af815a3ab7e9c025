// "Install Files": every file of the command's catalog group copied below the
// target folder (each in its subfolder), then registered, counted as shared and
// given its attributes as the command asks.
#include "native/kinds/catalog_files.h"
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "native/registry_data.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

namespace {

// SharedDlls keeps one DWORD count per shared file under HKEY_LOCAL_MACHINE, the value named by
// the file's full path.
constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
// Ends in a backslash; a command written as a value under it runs once at the next logon.
constexpr const char* kRunOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";

// Filled positionally from items 1 to 9 in InstallFiles, so the member order must stay as it is.
struct Options {
  std::string targetFolder;
  bool readOnly, hidden, system, stopOnSkip, selfRegister, shared, permanent, onlyIfAbsent;
};

// Compares what follows the base name's length in the file name with ".EXE", letter case ignored.
bool IsProgram(const std::string& path) { return EqualsNoCase(ExtractFileName(path).substr(ExtractFileBaseName(path).size()), ".EXE"); }

// The command line that registers a file: a program registers itself, anything
// else goes to the system's regsvr32 of its bitness. Paths are quoted.
std::string RegistrationCommand(NativeMachine& machine, const std::string& file) {
  if (IsProgram(file)) return "\"" + file + "\" /regserver";
  return machine.SystemFolder(machine.IsImage64(file)) + "regsvr32.exe \"" + file + "\" /s";
}

// The registration's own result is never checked: once the step passes this answers true. A
// Register File record is made only for a file neither permanent nor shared.
bool SelfRegister(NativeRun& run, const Options& o, const std::string& destination, const CopyResult& copied) {
  if (!run.Step("regsvr32 " + destination, 0)) return false;
  NativeMachine& machine = run.Machine();
  if (!o.permanent && !o.shared) run.Record("Register File", destination);
  run.BeforeChange();
  if (copied.atRestart) {
    // The file is not in place before the restart: register it at the next start.
    RegRoot root = IsTrue(run.Vars().Get("ALLUSERS")) ? RegRoot::LocalMachine : RegRoot::CurrentUser;
    // Drops the first character of a new GUID and keeps the next eight as the RunOnce value name.
    std::string name = machine.NewGuid().substr(1, 8);
    machine.WriteValue(root, kRunOnce, name, StringValue(RegistrationCommand(machine, destination)), run.View());
  } else if (IsProgram(destination)) {
    machine.StartProgram(destination, "\"" + destination + "\" /regserver");
  } else {
    // The predicate is handed to RunRegistrar so it can check for a stop request.
    machine.RunRegistrar(destination, machine.IsImage64(destination), "\"" + destination + "\" /s",
                         [&] { return run.StopRequested(); });
  }
  TraceSubItem("regsvr32 " + destination);
  return true;
}

// Raises the file's count by one inside a single Change; an ignored change drops the record but is
// still traced and answers true.
bool Share(NativeRun& run, const Options& o, const std::string& destination, bool existedBefore) {
  std::string place = std::string("HKEY_LOCAL_MACHINE\\") + kSharedDlls + "\\" + destination;
  if (!run.Step(place, 0)) return false;
  RecordId record = 0;
  if (!o.permanent) record = run.Record(o.selfRegister ? "Share Self Registering File" : "Share File", destination);
  NativeMachine& machine = run.Machine();
  Attempt attempt = run.Change(
      [&] {
        std::optional<RegValue> count = machine.ReadValue(RegRoot::LocalMachine, kSharedDlls, destination, run.View());
        std::optional<uint32_t> old = count ? ValueDword(*count) : std::nullopt;
        // Without a readable DWORD count this writes 2 when the file was there before the copy and
        // 1 otherwise; a count of 3 becomes 4.
        uint32_t next = old ? *old + 1 : existedBefore ? 2 : 1;
        return machine.WriteValue(RegRoot::LocalMachine, kSharedDlls, destination, DwordValue(next), run.View());
      },
      place);
  if (attempt == Attempt::Aborted) return false;
  if (attempt == Attempt::Ignored) run.Drop(record);
  TraceSubItem("share " + destination);
  return true;
}

// Attributes go on placedAt, where the copy put the file, while destination only names it in the
// texts; kNormal is added to the chosen flags.
bool SetAttributes(NativeRun& run, const Options& o, const std::string& destination, const std::string& placedAt) {
  uint32_t attributes = (o.readOnly ? file_attr::kReadOnly : 0) | (o.hidden ? file_attr::kHidden : 0) |
                        (o.system ? file_attr::kSystem : 0);
  // With no flag asked for, the file's attributes stay untouched.
  if (attributes == 0) return true;
  NativeMachine& machine = run.Machine();
  if (run.Change([&] { return machine.SetAttributes(placedAt, attributes | file_attr::kNormal); }, destination) ==
      Attempt::Aborted)
    return false;
  TraceSubItem("attributes " + destination);
  return true;
}

}  // namespace

bool InstallFiles(NativeRun& run, const Items& items) {
  const std::vector<CatalogFile>* files = CatalogGroup(run, items[0]);
  if (!files) return true;
  Options o{items[1],       items.Flag(2), items.Flag(3), items.Flag(4), items.Flag(5),
            items.Flag(6),  items.Flag(7), items.Flag(8), items.Flag(9)};
  for (const CatalogFile& file : *files) {
    std::string source = CatalogSource(run, file);
    // The companion is the file's subfolder below the target folder; each join gets a trailing
    // backslash.
    std::string folder = WithTrailingBackslash(WithTrailingBackslash(o.targetFolder) + file.companion);
    std::string destination = folder + ExtractFileName(source);

    CopyJob job;
    job.source = source;
    job.target = destination;
    // Permanent and shared files record no copy target; a shared one, unless permanent, gets its
    // record in Share instead.
    job.recordTarget = !o.permanent && !o.shared;
    job.onlyIfAbsent = o.onlyIfAbsent;
    job.failureText = destination;
    job.noteMissingSource = true;
    CopyResult copied = CopyFileProcedure(run, job);
    // Present skips the file silently; Kept and Ignored stop the run when stopOnSkip is set, and
    // Ignored is still traced. Only Copied goes on to registration, sharing and attributes, in
    // that order.
    switch (copied.outcome) {
      case CopyResult::Stopped:
        return false;
      case CopyResult::Present:
        continue;
      case CopyResult::Kept:
        if (o.stopOnSkip) return false;
        continue;
      case CopyResult::Ignored:
        if (o.stopOnSkip) return false;
        TraceItem(destination);
        continue;
      case CopyResult::Copied:
        break;
    }
    if (o.selfRegister && !SelfRegister(run, o, destination, copied)) return false;
    if (o.shared && !Share(run, o, destination, copied.existedBefore)) return false;
    if (!SetAttributes(run, o, destination, copied.placedAt)) return false;
    TraceItem(destination);
  }
  return true;
}

}  // namespace qm::native
