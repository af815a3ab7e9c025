#include "msi/command_line.h"

#include "msi/package_values.h"

namespace qm::msi {

namespace {

std::string AllUsersProperty(bool allUsers) { return allUsers ? "ALLUSERS=1 " : "ALLUSERS=\"\" "; }

std::string MaybeQuoted(const std::string& value, bool quote) { return quote ? Quoted(value) : value; }

}  // namespace

std::string Quoted(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool UsesPackageHandle(const CommandLineInput& input) { return input.kind == RunKind::Uninstall && !input.ntFamily; }

std::string BuildCommandLine(const CommandLineInput& input) {
  std::string common = AllUsersProperty(input.allUsers);
  if (input.disableRollback) common += "DISABLEROLLBACK=1 ";
  if (input.disableRestartManager) common += "MSIRESTARTMANAGERCONTROL=Disable ";

  if (input.kind == RunKind::Patch) {
    std::string setup = MaybeQuoted(input.setupFolder, input.quoteSetupFolder);
    return "ADDLOCAL=ALL " + common + "SRCDIR=" + setup + " SRCDIREX=" + setup + " ";
  }

  std::string line;
  if (input.kind == RunKind::Uninstall) {
    line = "REMOVE=ALL " + common;
    if (input.ntFamily) line += AllUsersProperty(input.allUsers) + "REMOVE=ALL ";
  } else {
    // The product stays out of the system's program list: the engine's own
    // uninstall entry stands for it.
    line = common + "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 ARPINSTALLLOCATION=" +
           Quoted(input.target) + " ";
    bool neither = input.kind == RunKind::Neither;
    std::string prefix;
    if (input.installed)
      prefix = !neither && input.advertised ? "ADDLOCAL=ALL ADVERTISE=\"\" " : "REINSTALL=ALL REINSTALLMODE=vomus ";
    else
      prefix = neither ? "ADVERTISE=ALL " : "ADDLOCAL=ALL ";
    line = prefix + line;
  }
  line += "SRCDIR=" + MaybeQuoted(input.dataFolder, input.quote) + " ";
  line += "SOURCELIST=" + MaybeQuoted(input.dataFolder + ";" + input.msiFolder, input.quote) + " ";
  line += "MEDIAPACKAGEPATH=" + MaybeQuoted(input.mediaPath, input.quote) + " ";
  line += "REBOOT=R ";
  for (const PropertyAssignment& p : input.secretProperties) line += p.name + "=" + Quoted(PackageValue(p.value)) + " ";
  return line;
}

}  // namespace qm::msi
