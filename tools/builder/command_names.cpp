#include "builder/command_names.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace qm::builder {

namespace {

constexpr std::string_view kBuiltInNames[] = {
    // Control flow, and the names that only structure a script.
    "If", "Else If", "Else", "End", "While", "Until", "Wend", "Repeat", "For Each", "Next", "Break",
    "Continue", "GoTo Label", "Terminate Install", "Terminate with Exit Code", "Wizard Loop", "Comment",
    "Ignore", "Label", "Code Folding Region", "Compiler Variable End",
    // Variables, strings and arithmetic.
    "Set Variable", "Localization Variable", "Get Environment", "Get Temporary File", "Parse String",
    "Replace String", "Convert Case", "Convert Path", "Extract Path", "Mathematics", "Evaluate Expression",
    "Set 64 Bit Mode",
    // Files, folders and text files.
    "Does File/Folder Exist", "Find All Files", "Get File Version", "Check File Version", "Check Disk Space",
    "Read from Text File", "Write to Text File", "Delete Files Recursive",
    // Registry, INI and XML.
    "Read Registry", "Check Registry", "Delete Registry", "Get INI File Settings", "Get XML File Settings",
    "Edit XML File", "Evaluate XPath Query",
    // Processes, services, reboots.
    "Run Program", "Run Program As", "Run Light Mode Setup", "Check Process", "Terminate Process",
    "Terminate Program", "Check Service", "Reboot Computer", "Reboot and Resume", "Reboot and Login",
    "Schedule Task", "Delete Scheduled Task", "System Tray",
    // Components and features.
    "Define Component", "Delete Component", "Set Component State", "Get Component State",
    "Set Component Choice", "Set Component Space", "Get Component Space", "Set Component Visibility",
    "Load Feature Selections", "Save Feature Selections",
    // Dialogs and messages.
    "Display Dialog", "Hide Dialog", "MessageBox", "MessageBalloon",
    // Windows Installer.
    "Is MSI Setup Installed", "Apply Patch", "Transform Instance",
    // Install-time commands.
    "Install Files", "Delete Files", "Create Folder", "Create Shortcut", "Advertised Shortcut",
    "Write Registry", "Edit INI File", "Create File Type", "Advertised File Type", "Install Service",
    "Control Service", "Install Assembly", "Install ODBC Driver", "Set Environment", "Create ODBC DSN",
    "Copy/Move Local Files", "Apply Changes",
    // Media.
    "Web Media Block", "Extract 7Zip Archive",
    // System information.
    "Get System Settings", "Get Folder Location", "Get OS or SP Level",
    // Users, groups, shares and access control.
    "Create User", "Delete User", "Create Group", "Delete Group", "Create Share", "Delete Share",
    "Set Access Control",
    // IIS.
    "Create IIS Site", "Delete IIS Site", "Control IIS Site", "Get IIS Property", "Set IIS Property",
    "Get IIS Site Index", "Get IIS Site List", "Create Virtual Folder", "Delete Virtual Folder",
    "IIS Anonymous User",
    // .NET, COM and ODBC registration.
    "Register Library", "Register Assembly", "Remove Assemblies", "Generate Native Images",
    "Run .NET Installer Class",
    // Shell and platform integration.
    "Create Games Explorer", "Delete Games Explorer", "Create Media Center", "Delete Media Center",
    "System Restore",
};

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::span<const std::string_view> BuiltInCommandNames() { return kBuiltInNames; }

bool IsBuiltInCommand(std::string_view name) {
  return std::find(std::begin(kBuiltInNames), std::end(kBuiltInNames), name) != std::end(kBuiltInNames);
}

std::optional<std::string> SuggestName(std::string_view name, std::span<const std::string> candidates) {
  const std::string folded = Folded(name);
  // A third of the name may be wrong, at least one character, at most three: enough
  // for typos and missing blanks without suggesting unrelated short names.
  const size_t limit = std::clamp<size_t>(folded.size() / 3, 1, 3);
  std::optional<std::string> best;
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    size_t distance = EditDistance(folded, Folded(candidate));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

}  // namespace qm::builder
