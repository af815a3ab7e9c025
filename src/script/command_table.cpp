/*
 * Builds the dispatch table, a hash map from exact command names to a handler and a CommandEffect.
 * MakeBaseCommandTable fills it in three steps. First, every name from BuiltinCommandNames gets
 * the "not available" handler. Then five names get an empty handler. Last,
 * RegisterControlFlowCommands adds its own entries. Add overwrites, so the later step wins for any
 * name registered twice, and that order matters. Find and EffectOf look a name up by exact,
 * case-sensitive comparison.
 */
#include "script/command_table.h"

#include <vector>

#include "script/control_flow.h"
#include "script/interpreter.h"
#include "script/script_error.h"

namespace qm {

void CommandTable::Add(std::string name, CommandHandler handler, CommandEffect effect) {
  // operator[] inserts a missing name or assigns over an existing entry, so a second Add for the
  // same name replaces both its handler and its effect.
  handlers_[std::move(name)] = Entry{std::move(handler), effect};
}

const CommandHandler* CommandTable::Find(std::string_view name) const {
  // The map is keyed by std::string and has no heterogeneous lookup, so each call copies the name
  // into a temporary string.
  auto it = handlers_.find(std::string(name));
  // The pointer refers to the entry held in the map, so it is only usable while the table lives.
  return it == handlers_.end() ? nullptr : &it->second.handler;
}

CommandEffect CommandTable::EffectOf(std::string_view name) const {
  auto it = handlers_.find(std::string(name));
  // An unknown name reports System, so the loop head recomputes its machine-derived values rather
  // than trusting stale ones.
  return it == handlers_.end() ? CommandEffect::System : it->second.effect;
}

std::vector<std::string> CommandTable::Names() const {
  std::vector<std::string> names;
  names.reserve(handlers_.size());
  // The names come out in hash-bucket order, not in the order of BuiltinCommandNames.
  for (const auto& entry : handlers_) names.push_back(entry.first);
  return names;
}

const std::vector<std::string_view>& BuiltinCommandNames() {
  // This is a function-local static, built once on the first call and then shared by every caller.
  static const std::vector<std::string_view> names = {
      // Control flow
      "If", "Else If", "Else", "End", "While", "Until", "Wend", "Repeat", "For Each", "Next", "Break",
      "Continue", "GoTo Label", "Terminate Install", "Terminate with Exit Code", "Wizard Loop", "Comment",
      "Ignore", "Label", "Code Folding Region", "Compiler Variable End",
      // Variables, strings and numbers
      "Set Variable", "Localization Variable", "Get Environment", "Get Temporary File", "Parse String",
      "Replace String", "Convert Case", "Convert Path", "Extract Path", "Mathematics", "Evaluate Expression",
      "Set 64 Bit Mode",
      // Files, folders and text files
      "Does File/Folder Exist", "Find All Files", "Get File Version", "Check File Version", "Check Disk Space",
      "Read from Text File", "Write to Text File", "Delete Files Recursive",
      // Registry, INI and XML
      "Read Registry", "Check Registry", "Delete Registry", "Get INI File Settings", "Get XML File Settings",
      "Edit XML File", "Evaluate XPath Query",
      // Processes, services, restarts
      "Run Program", "Run Program As", "Run Light Mode Setup", "Check Process", "Terminate Process",
      "Terminate Program", "Check Service", "Reboot Computer", "Reboot and Resume", "Reboot and Login",
      "Schedule Task", "Delete Scheduled Task", "System Tray",
      // Components
      "Define Component", "Delete Component", "Set Component State", "Get Component State",
      "Set Component Choice", "Set Component Space", "Get Component Space", "Set Component Visibility",
      "Load Feature Selections", "Save Feature Selections",
      // Dialogs and messages
      "Display Dialog", "Hide Dialog", "MessageBox", "MessageBalloon",
      // Windows Installer
      "Is MSI Setup Installed", "Apply Patch", "Transform Instance",
      // Install-time commands
      "Install Files", "Delete Files", "Create Folder", "Create Shortcut", "Advertised Shortcut",
      "Write Registry", "Edit INI File", "Create File Type", "Advertised File Type", "Install Service",
      "Control Service", "Install Assembly", "Install ODBC Driver", "Set Environment", "Create ODBC DSN",
      "Copy/Move Local Files", "Apply Changes",
      // Media
      "Web Media Block", "Extract 7Zip Archive",
      // System information
      "Get System Settings", "Get Folder Location", "Get OS or SP Level",
      // Users, groups, shares
      "Create User", "Delete User", "Create Group", "Delete Group", "Create Share", "Delete Share",
      "Set Access Control",
      // IIS
      "Create IIS Site", "Delete IIS Site", "Control IIS Site", "Get IIS Property", "Set IIS Property",
      "Get IIS Site Index", "Get IIS Site List", "Create Virtual Folder", "Delete Virtual Folder",
      "IIS Anonymous User",
      // .NET, COM, ODBC
      "Register Library", "Register Assembly", "Remove Assemblies", "Generate Native Images",
      "Run .NET Installer Class",
      // Shell and platform
      "Create Games Explorer", "Delete Games Explorer", "Create Media Center", "Delete Media Center",
      "System Restore",
  };
  return names;
}

void CommandNotAvailable(Interpreter& interpreter) {
  // Throwing ends the run with the command's name instead of silently skipping it.
  throw ScriptError("The command \"" + interpreter.CurrentName() + "\" is not available in this build.");
}

CommandTable MakeBaseCommandTable() {
  CommandTable table;
  // Every name starts with the placeholder handler and the default effect, System.
  for (std::string_view name : BuiltinCommandNames()) table.Add(std::string(name), CommandNotAvailable);
  auto nothing = [](Interpreter&) {};
  // These five names have no run-time action and touch nothing but the script, so VariablesOnly
  // spares the recomputation after them.
  for (const char* name : {"Comment", "Ignore", "Label", "Code Folding Region", "Compiler Variable End"})
    table.Add(name, nothing, CommandEffect::VariablesOnly);
  // This runs after the placeholders so its Add calls replace them; moved ahead of the loops, its
  // handlers would be overwritten by CommandNotAvailable.
  RegisterControlFlowCommands(table);
  return table;
}

}  // namespace qm
