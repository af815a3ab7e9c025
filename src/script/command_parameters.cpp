/*
 * Describes every script command's parameters as one fixed table and answers lookups against it.
 * Small builders such as Text, Flag and Sets make a ParameterSpec, and the chaining methods
 * (Optional, Lenient, Then and the rest) return altered copies, so each table entry reads as one
 * expression. BuildTable runs once, inside the static of CommandSpecs; FindCommandSpec then
 * indexes that same table by name on its first call, so both rely on the table staying alive and
 * unchanged. The remaining functions read specs: which parameter is a password or sets a variable,
 * display names, and the "|"-separated value lists with their "first-last" ranges.
 */
#include "script/command_parameters.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "script/text.h"

namespace qm {

// Each modifier copies *this and changes one field of the copy, so a chain such as
// Text("value").Optional() builds up a spec without touching the one it starts from. Order within
// a chain matters only for Then, which appends in call order, and for a second Values, which
// replaces the first.
ParameterSpec ParameterSpec::Optional() const {
  ParameterSpec p = *this;
  p.optional = true;
  return p;
}

ParameterSpec ParameterSpec::Lenient() const {
  ParameterSpec p = *this;
  p.lenient = true;
  return p;
}

ParameterSpec ParameterSpec::ExactTrue() const {
  ParameterSpec p = *this;
  p.exactTrue = true;
  return p;
}

ParameterSpec ParameterSpec::AsWritten() const {
  ParameterSpec p = *this;
  p.naming = VariableNaming::AsWritten;
  return p;
}

// allowed replaces any earlier list rather than adding to it. Its items are separated by "|", and
// an item such as "10-30" is an inclusive numeric range, as read by SplitValues, Range and
// IsAllowedValue below.
ParameterSpec ParameterSpec::Values(std::string_view allowed) const {
  ParameterSpec p = *this;
  p.values = allowed;
  return p;
}

// Then adds a further part to the same parameter instead of a new parameter, so the parameter
// count, and with it every 1-based index below, stays unchanged. Repeated calls keep their order:
// "Register Assembly" gives its single parameter the parts "register" and then "codebase".
ParameterSpec ParameterSpec::Then(std::string_view name, ParameterKind kind, std::string_view values) const {
  ParameterSpec p = *this;
  // Each part is a name, a kind and its own allowed values. In the table only "ASP.NET version"
  // passes values here, "0-3".
  p.parts.push_back({name, kind, values});
  return p;
}

namespace {

using K = ParameterKind;
using F = CommandFamily;

// Of sets only name and kind. Every other field keeps the default the ParameterSpec declaration
// gives it until a chained modifier changes it.
ParameterSpec Of(std::string_view name, ParameterKind kind) {
  ParameterSpec p;
  p.name = name;
  p.kind = kind;
  return p;
}

// Text, Path and Number differ only in kind; KindName later shows them as "text", "path" and
// "number".
ParameterSpec Text(std::string_view name) { return Of(name, K::Text); }
ParameterSpec Path(std::string_view name) { return Of(name, K::Path); }
ParameterSpec Number(std::string_view name) { return Of(name, K::Number); }
// Flag, List, Password and Unused come back already marked optional, so table entries never chain
// .Optional() on them.
ParameterSpec Flag(std::string_view name) { return Of(name, K::Boolean).Optional(); }
// Operator fixes the allowed values to the range "0-6", which IsAllowedValue accepts for the texts
// 0 through 6.
ParameterSpec Operator(std::string_view name) { return Of(name, K::Operator).Values("0-6"); }
ParameterSpec Enum(std::string_view name, std::string_view values) { return Of(name, K::Enumeration).Values(values); }
ParameterSpec List(std::string_view name) { return Of(name, K::CommaList).Optional(); }
ParameterSpec Password(std::string_view name) { return Of(name, K::Password).Optional(); }
// Unused parameters share the default name "not read", so one entry may hold several of them, as
// "Install Files" does with two.
ParameterSpec Unused(std::string_view name = "not read") { return Of(name, K::Unused).Optional(); }

// Var gives Sets, Changes and Reads their VariableUse. SetVariableParameters lists the Sets and
// Changes parameters and skips the Reads ones.
ParameterSpec Var(std::string_view name, VariableUse use) {
  ParameterSpec p = Of(name, K::Variable);
  p.use = use;
  return p;
}
ParameterSpec Sets(std::string_view name) { return Var(name, VariableUse::Sets); }
ParameterSpec Changes(std::string_view name) { return Var(name, VariableUse::Changes); }
ParameterSpec Reads(std::string_view name) { return Var(name, VariableUse::Reads); }

// The four parameters of a condition.
std::vector<ParameterSpec> Condition() {
  // Position carries meaning: in every command built from Condition(), the comparison is parameter
  // 2 and negate is parameter 4. Reordering this list shifts each 1-based index.
  return {Reads("variable"), Operator("comparison"), Text("value").Optional(), Flag("negate")};
}

// The nine parameters of a shortcut, with the shell's values after their "|".
std::vector<ParameterSpec> Shortcut() {
  // "Create Shortcut" and "Advertised Shortcut" share this list, so a change here applies to both.
  // Six of the nine parameters carry one Then part each.
  return {Path("target").Then("prevent pinning", K::Boolean),
          Text("name"),
          Path("folder").Then("no pin on install", K::Boolean),
          Text("description").Optional(),
          Text("arguments").Optional(),
          Path("working folder").Optional().Then("run as administrator", K::Boolean),
          Path("icon file").Optional().Then("exclude from new installs", K::Boolean),
          Number("icon index").Optional().Then("application identifier", K::Text),
          Enum("show command", "0|1|2").Optional().Then("pin flags", K::Text)};
}

// The five parameters "Get IIS Property" and "Set IIS Property" share.
std::vector<ParameterSpec> IisProperty(ParameterSpec sixth) {
  // sixth is the only parameter that differs: Sets("result") for the getter and an optional
  // Text("value") for the setter. It is taken by value and moved into the list.
  return {Flag("site level"),
          Unused(),
          Number("site index").Then("extended", K::Boolean),
          Text("virtual folder").Optional(),
          Text("property"),
          std::move(sixth)};
}

std::vector<CommandSpec> BuildTable() {
  // none is the shared empty parameter list of every command that takes no parameters.
  const std::vector<ParameterSpec> none;
  // free leaves the fourth CommandSpec field empty and sets the fifth to true; no other entry in
  // the table gives a fifth field.
  auto free = [](std::string_view name) { return CommandSpec{name, F::ControlFlow, {}, {}, true}; };
  // A repeated name would be unreachable past its first entry, because FindCommandSpec indexes by
  // name with emplace, which keeps the first spec it sees. The optional fourth field lists names
  // such as "LASTERROR" for the entries that have it.
  return {
      // Control flow
      {"If", F::ControlFlow, Condition()},
      {"Else If", F::ControlFlow, Condition()},
      {"Else", F::ControlFlow, none},
      {"End", F::ControlFlow, none},
      {"While", F::ControlFlow, Condition()},
      {"Until", F::ControlFlow, Condition()},
      {"Wend", F::ControlFlow, none},
      {"Repeat", F::ControlFlow, none},
      {"For Each", F::ControlFlow, {Sets("loop variable"), Text("delimiter").Optional(), Text("list").Optional()}},
      {"Next", F::ControlFlow, none},
      {"Break", F::ControlFlow, none},
      {"Continue", F::ControlFlow, none},
      {"GoTo Label", F::ControlFlow, {Text("label")}},
      {"Terminate Install", F::ControlFlow, none},
      {"Terminate with Exit Code", F::ControlFlow, {Number("exit code").Optional()}},
      {"Wizard Loop", F::ControlFlow, none},
      free("Comment"),
      free("Ignore"),
      {"Label", F::ControlFlow, {Text("label")}},
      free("Code Folding Region"),
      free("Compiler Variable End"),
      // Variables, strings and numbers
      {"Set Variable", F::Variables, {Sets("variable"), Text("value").Optional()}},
      {"Localization Variable", F::Variables, {Sets("variable"), Text("value").Optional()}},
      {"Get Environment", F::Variables, {Text("environment variable").Optional(), Sets("result")}},
      {"Get Temporary File", F::Variables, {Sets("result")}},
      {"Parse String",
       F::Variables,
       {Text("text").Optional(), Text("delimiter or count").Optional(), Sets("first part").AsWritten().Optional(),
        Sets("second part").AsWritten().Optional(), Enum("mode", "0-3"), Flag("trim"), Flag("ignore case")}},
      {"Replace String",
       F::Variables,
       {Changes("variable"), Text("find"), Text("replacement").Optional(), Flag("ignore case"), Flag("all")}},
      {"Convert Case", F::Variables, {Changes("variable").AsWritten(), Flag("upper case")}},
      {"Convert Path", F::Variables, {Changes("variable").AsWritten(), Flag("short form")}},
      {"Extract Path", F::Variables, {Changes("variable").AsWritten(), Enum("part", "0-6").Lenient()}},
      {"Mathematics",
       F::Variables,
       {Number("a"), Number("b").Optional(), Enum("operation", "0-15"), Sets("result").AsWritten()}},
      {"Evaluate Expression", F::Variables, {Text("expression"), Sets("result").AsWritten()}},
      {"Set 64 Bit Mode",
       F::Variables,
       {Flag("32-bit").ExactTrue(), Flag("Itanium").ExactTrue(), Flag("x64").ExactTrue()}},
      // Files, folders and text files
      {"Does File/Folder Exist", F::Files, {Sets("result").AsWritten(), Path("path"), Flag("file")}},
      {"Find All Files",
       F::Files,
       {Path("folder and mask"), Flag("sub-folders"), Flag("include folders"), Sets("result")}},
      {"Get File Version", F::Files, {Path("file"), Sets("result")}},
      {"Check File Version",
       F::Files,
       {Sets("result").AsWritten(), Path("file"), Flag("compare with file"), Path("reference file").Optional(),
        Text("reference version").Optional()}},
      {"Check Disk Space", F::Files, {Sets("result"), Path("folder"), Flag("free space")}},
      {"Read from Text File",
       F::Files,
       {Path("file"), Sets("line").AsWritten(), Sets("end of file").AsWritten().Optional()}},
      {"Write to Text File", F::Files, {Path("file"), Text("text").Optional(), Flag("first line")},
       {"LASTERROR"}},
      {"Delete Files Recursive", F::Files, {Path("folder and mask")}, {"LASTERROR"}},
      // Registry, INI and XML
      {"Read Registry",
       F::Registry,
       {Sets("result").AsWritten(), Enum("root", "0-4"), Path("key"), Path("value name").Optional()}},
      {"Check Registry",
       F::Registry,
       {Sets("result").AsWritten(), Enum("root", "0-4"), Path("key"), Path("value name").Optional()}},
      {"Delete Registry",
       F::Registry,
       {Enum("root", "0-4"), Path("key"), Path("value name").Optional(), Flag("delete key")},
       {"LASTERROR"}},
      {"Get INI File Settings",
       F::Registry,
       {Sets("result").AsWritten(), Path("file"), Text("section"), Text("key")}},
      {"Get XML File Settings",
       F::Registry,
       {Sets("result").AsWritten(), Path("file"), Text("element path"), Text("attribute").Optional()}},
      {"Edit XML File",
       F::Registry,
       {Path("file"), Text("encoding").Optional(), Enum("format", "0-2"), Text("element path"),
        Text("element text").Optional(), List("attributes"), Enum("operation", "0-4"), Flag("all matches"),
        Flag("preserve whitespace"), Flag("backup")},
       {"LASTERROR"}},
      {"Evaluate XPath Query",
       F::Registry,
       {Path("file"), Text("query"), Sets("result").AsWritten(), Enum("output", "0-3")}},
      // Processes, services, restarts
      {"Run Program",
       F::Processes,
       {Path("program"), Flag("hidden"), Text("arguments").Optional(), Flag("wait"),
        Sets("exit code").AsWritten().Optional()},
       {"ABORTEDONERROR"}},
      {"Run Program As",
       F::Processes,
       {Path("program"), Path("working folder").Optional(), Text("arguments").Optional(),
        Enum("show", "0-4").Lenient(), Text("user").Optional(), Password("password"), Text("domain").Optional(),
        Sets("exit code").AsWritten().Optional(), Flag("wait"), Text("environment").Optional()},
       {"ABORTEDONERROR"}},
      {"Run Light Mode Setup",
       F::Processes,
       {Path("setup file"), Sets("exit code").AsWritten().Optional(), Text("arguments").Optional(), Flag("wait")},
       {"ABORTEDONERROR"}},
      {"Check Process", F::Processes, {Text("program file name"), Sets("result").AsWritten()}},
      {"Terminate Process", F::Processes, {Text("program file name"), Sets("result").AsWritten().Optional()}},
      {"Terminate Program", F::Processes, {Text("window class").Optional(), Text("window title").Optional()}},
      {"Check Service",
       F::Processes,
       {Text("computer").Optional(), Text("service"), Sets("result").AsWritten()}},
      {"Reboot Computer", F::Processes, none},
      {"Reboot and Resume", F::Processes, none},
      {"Reboot and Login", F::Processes, none},
      {"Schedule Task",
       F::Processes,
       {Text("task"), Text("computer").Optional(), Flag("at system start").ExactTrue(), Flag("at logon").ExactTrue(),
        Flag("scheduled").ExactTrue(), Text("days").Optional(), Text("start date").Optional(),
        Flag("when connected").ExactTrue(), Flag("interactive").ExactTrue().Then("only when logged on", K::Boolean),
        Path("program"), Path("working folder").Optional(), Text("arguments").Optional(),
        Text("account").Optional(), Password("password")}},
      {"Delete Scheduled Task", F::Processes, {Text("task"), Text("computer").Optional()}},
      {"System Tray",
       F::Processes,
       {Flag("hide to tray").ExactTrue(), Flag("show icon").ExactTrue(), Flag("restore").ExactTrue(),
        Flag("remove icon").ExactTrue()}},
      // Components
      {"Define Component", F::Components, {Text("component"), Flag("selected"), Text("description").Optional()}},
      {"Delete Component", F::Components, {Text("component")}},
      {"Set Component State", F::Components, {Text("component"), Flag("selected")}},
      {"Get Component State", F::Components, {Text("component"), Sets("result").AsWritten()}},
      {"Set Component Choice", F::Components, {Text("component"), Flag("user may choose")}},
      {"Set Component Space", F::Components, {Text("component"), Number("bytes")}},
      {"Get Component Space", F::Components, {Text("component").Optional(), Sets("result").AsWritten()}},
      {"Set Component Visibility", F::Components, {Text("component"), Flag("visible")}},
      {"Load Feature Selections", F::Components, {Path("file")}},
      {"Save Feature Selections", F::Components, {Path("file")}},
      // Dialogs and messages
      {"Display Dialog",
       F::Dialogs,
       {Text("dialog"), Sets("result").AsWritten().Optional(), Flag("wait"), Reads("condition").Optional(),
        Unused(), Flag("skip when")},
       {"WINDOWHANDLE"}},
      {"Hide Dialog", F::Dialogs, none, {"WINDOWHANDLE"}},
      {"MessageBox",
       F::Dialogs,
       {Text("caption").Optional(), Text("text").Optional(), Enum("icon", "0-3").Lenient(),
        Enum("buttons", "0-5").Lenient(), Sets("result").AsWritten().Optional()}},
      {"MessageBalloon",
       F::Dialogs,
       {Text("title").Optional(), Text("text").Optional(), Enum("icon", "0-2").Lenient(),
        Number("seconds").Values("10-30").Lenient()}},
      // Windows Installer
      {"Is MSI Setup Installed", F::WindowsInstaller, {Text("product code"), Sets("result")}},
      {"Apply Patch", F::WindowsInstaller, {Sets("result")}, {"LASTERROR", "REBOOTCOMPUTER"}},
      {"Transform Instance", F::WindowsInstaller, none, {"PRODUCTCODE", "REVISIONCODE"}},
      // Install-time commands
      {"Install Files",
       F::InstallTime,
       {Text("file group").Optional(), Unused(), Path("target folder"), Flag("read-only"), Flag("hidden"),
        Flag("system"), Flag("stop when skipped"), Unused(), Flag("register"), Flag("shared"), Flag("permanent"),
        Flag("only when absent")}},
      {"Delete Files",
       F::InstallTime,
       {Path("folder"), Text("mask"), Flag("delete mode 1"), Flag("delete mode 2")}},
      {"Create Folder", F::InstallTime, {Path("folder")}},
      {"Create Shortcut", F::InstallTime, Shortcut()},
      {"Advertised Shortcut", F::InstallTime, Shortcut()},
      {"Write Registry",
       F::InstallTime,
       {Enum("permanence", "0|10").Optional().Lenient(), Enum("root", "0-4"), Text("key"),
        Text("value name").Optional(), Text("data").Optional(), Of("string", K::Boolean),
        Enum("type", "TRUE|FALSE|INTEGER|STRING|EXPANDSTRING|APPEND|PREPEND|BINARY").Optional()}},
      {"Edit INI File",
       F::InstallTime,
       {Path("folder"), Text("file name"), Enum("mode", "0-4"), Text("section"), Text("key"),
        Text("value").Optional()}},
      {"Create File Type",
       F::InstallTime,
       {Text("type key"), Path("program"), Text("description").Optional(), Path("icon file").Optional(),
        Number("icon index").Optional(), List("extensions"), List("verbs")}},
      {"Advertised File Type",
       F::InstallTime,
       {Text("type key"), Path("program").Optional(), Text("description").Optional()}},
      {"Install Service",
       F::InstallTime,
       {Text("file group").Optional(), Path("target folder"), Unused(), Text("service"),
        Text("display name").Optional(), Text("description").Optional(),
        Enum("process", "0|1").Optional().Lenient(), Flag("interactive"), Text("load order group").Optional(),
        Text("dependencies").Optional(), Enum("start", "0-2").Optional().Lenient(),
        Enum("error control", "0-2").Optional().Lenient(), Text("account").Optional(), Password("password"),
        Text("arguments").Optional()}},
      {"Control Service",
       F::InstallTime,
       {Text("service"), Text("start argument").Optional(), Enum("action", "0-2").Lenient(), Flag("wait")}},
      {"Install Assembly",
       F::InstallTime,
       {Text("file group").Optional(), Flag("global assembly cache"), Path("target folder").Optional()}},
      {"Install ODBC Driver",
       F::InstallTime,
       {Text("driver"), Text("file group").Optional(), Unused(), Path("target folder"), Unused(),
        Text("attributes").Optional()}},
      {"Set Environment",
       F::InstallTime,
       {Text("variable"), Text("value").Optional(), Enum("mode", "0-2").Lenient(),
        Enum("position", "0-2").Lenient(), Flag("undo"), Flag("all users")}},
      {"Create ODBC DSN",
       F::InstallTime,
       {Text("data source"), Text("driver"), Flag("system"), Text("attributes").Optional()}},
      {"Copy/Move Local Files",
       F::InstallTime,
       {Path("source folder"), Text("mask"), Path("destination folder"), Text("new name").Optional(), Flag("copy"),
        Unused().Then("sub-folders", K::Boolean)}},
      {"Apply Changes",
       F::InstallTime,
       {Text("progress dialog").Optional(), Sets("result").Optional(), Flag("install"), Flag("uninstall")},
       {"LASTERROR", "REBOOTCOMPUTER", "ABORTEDONERROR"}},
      // Media
      {"Web Media Block", F::Media, {Text("block").Optional(), Text("URLs").Optional()}, {"ABORTEDONERROR"}},
      {"Extract 7Zip Archive",
       F::Media,
       {Path("archive"), Path("destination folder"), Sets("result").Optional(), Password("password"),
        Flag("replace"), Flag("keep folders")},
       {"ABORTEDONERROR"}},
      // System information
      {"Get System Settings", F::SystemInformation, {Sets("result").AsWritten(), Enum("setting", "0-90")}},
      {"Get Folder Location",
       F::SystemInformation,
       {Sets("result").AsWritten(), Enum("folder", "0-29"), Flag("all users")}},
      {"Get OS or SP Level", F::SystemInformation, {Sets("result").AsWritten(), Flag("system name")}},
      // Users, groups, shares
      {"Create User",
       F::Accounts,
       {Text("user"), Text("full name").Optional(), Text("description").Optional(), Password("password"),
        Flag("cannot change password"), Flag("password never expires"), Flag("disabled"),
        Text("server").Optional(), List("groups")}},
      {"Delete User", F::Accounts, {Text("user"), Text("server").Optional()}},
      {"Create Group", F::Accounts, {Text("group"), Text("description").Optional(), Text("server").Optional()}},
      {"Delete Group", F::Accounts, {Text("group"), Text("server").Optional()}},
      {"Create Share",
       F::Accounts,
       {Path("folder").Then("server", K::Text), Text("share"), Text("remark").Optional()}},
      {"Delete Share", F::Accounts, {Text("share").Then("server", K::Text)}},
      {"Set Access Control",
       F::Accounts,
       {Text("object"), Flag("Everyone"), Flag("current user"), Flag("Authenticated Users"), Flag("account"),
        Text("account name").Optional(), Flag("read and execute"), Flag("full access"), Flag("grant"),
        Flag("empty list"), Flag("remove list"), Flag("file or folder"), Flag("share"), Flag("registry key"),
        Flag("service"), Flag("printer")}},
      // IIS
      {"Create IIS Site",
       F::Iis,
       {Text("description"), Number("site index").Optional().Lenient(), Text("IP address").Optional(),
        Text("host header").Optional(), Number("port").Optional(), Number("SSL port").Optional(),
        Number("connection timeout"), Flag("keep-alive"), Flag("logging"), Flag("ASP"), Flag("executables"),
        Flag("unlimited connections"), Flag("passed on"), Number("maximum connections"), Number("server size")}},
      {"Delete IIS Site", F::Iis, {Number("site index")}},
      {"Control IIS Site", F::Iis, {Number("site index"), Enum("action", "0-3")}},
      {"Get IIS Property", F::Iis, IisProperty(Sets("result"))},
      {"Set IIS Property", F::Iis, IisProperty(Text("value").Optional())},
      {"Get IIS Site Index", F::Iis, {Text("description"), Sets("result")}},
      {"Get IIS Site List", F::Iis, {Sets("result")}},
      {"Create Virtual Folder",
       F::Iis,
       {Text("folder"), Path("physical path"), Flag("read source"), Flag("read"), Flag("write"),
        Flag("directory browsing"), Flag("log visits"), Flag("index"),
        Number("application mode").Then("application pool", K::Text),
        Number("execute permission").Then("ASP.NET version", K::Enumeration, "0-3"), Flag("default document"),
        Text("default documents").Optional(), Text("document footer").Optional(), Flag("anonymous access"),
        Flag("Windows authentication"), Flag("basic authentication"), Text("MIME map").Optional(),
        Number("site index")}},
      {"Delete Virtual Folder", F::Iis, {Number("site index"), Text("folder")}},
      {"IIS Anonymous User", F::Iis, {Sets("result").AsWritten().Optional()}},
      // .NET, COM, ODBC
      {"Register Library", F::DotNet, {Path("file"), Flag("register"), Sets("result").AsWritten().Optional()}},
      {"Register Assembly",
       F::DotNet,
       {Text("assembly").Then("register", K::Boolean).Then("codebase", K::Boolean)},
       {"LASTERROR"}},
      {"Remove Assemblies", F::DotNet, none},
      {"Generate Native Images", F::DotNet, {Text("assembly").Then("install", K::Boolean)}, {"LASTERROR"}},
      {"Run .NET Installer Class", F::DotNet, {Text("assembly"), Flag("install")}, {"LASTERROR"}},
      // Shell and platform
      {"Create Games Explorer", F::Shell, {Path("game definition file"), Path("install folder")}},
      {"Delete Games Explorer", F::Shell, {Path("game definition file")}},
      {"Create Media Center",
       F::Shell,
       {Path("program"), Text("context").Optional(), Path("image").Optional(), Text("application identifier"),
        Text("title").Optional()}},
      {"Delete Media Center", F::Shell, {Text("application identifier")}},
      {"System Restore",
       F::Shell,
       {Flag("begin"), Unused(), Sets("result").AsWritten().Optional(), Text("description").Optional(),
        Number("type").Optional(), Text("sequence number").Optional(), Flag("remove")}},
  };
}

}  // namespace

// The function-local static is built on the first call, with thread-safe initialisation, and lives
// until the program ends. FindCommandSpec keeps pointers into it and views of its names, which
// relies on the vector being const and never reallocated.
const std::vector<CommandSpec>& CommandSpecs() {
  // BuildTable runs exactly once here, however many threads or callers ask for the table.
  static const std::vector<CommandSpec> table = BuildTable();
  return table;
}

const CommandSpec* FindCommandSpec(std::string_view name) {
  // Looked up for every command of a script, which may have a hundred thousand.
  static const std::unordered_map<std::string_view, const CommandSpec*> byName = [] {
    // Keys are views of the names held in the static table, not copies, so the map stores no
    // strings of its own.
    std::unordered_map<std::string_view, const CommandSpec*> map;
    // emplace leaves an existing key alone, so for two specs with the same name the earlier one in
    // table order wins.
    for (const CommandSpec& spec : CommandSpecs()) map.emplace(spec.name, &spec);
    return map;
  }();
  // The match is exact and case-sensitive. An unknown name gives nullptr, which callers must
  // check, as IsPasswordParameter does.
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

bool IsPasswordParameter(std::string_view command, size_t k) {
  const CommandSpec* spec = FindCommandSpec(command);
  // k counts from 1, as SetVariableParameters does. The checks run left to right, so a null spec
  // is never read and k - 1 never wraps. "Create User" with k = 4 gives true; k = 0 or an unknown
  // command gives false.
  return spec && k >= 1 && k <= spec->parameters.size() && spec->parameters[k - 1].kind == K::Password;
}

std::vector<size_t> SetVariableParameters(const CommandSpec& command) {
  std::vector<size_t> out;
  // Returns 1-based positions in table order: "Parse String" gives {3, 4}, its two Sets
  // parameters, and "Replace String" gives {1}, its Changes parameter.
  for (size_t k = 1; k <= command.parameters.size(); ++k) {
    const ParameterSpec& p = command.parameters[k - 1];
    // Only the spec's own parameters are checked, not their Then parts, and no Then part in the
    // table is a Variable.
    if (p.kind == K::Variable && p.use != VariableUse::Reads) out.push_back(k);
  }
  return out;
}

std::string_view KindName(ParameterKind kind) {
  switch (kind) {
    case K::Text: return "text";
    case K::Path: return "path";
    case K::Number: return "number";
    case K::Boolean: return "boolean";
    case K::Variable: return "variable";
    case K::Operator: return "comparison";
    case K::Enumeration: return "enumeration";
    case K::CommaList: return "comma list";
    case K::Password: return "password";
    case K::Unused: return "unused";
  }
  // Reached only for a value outside the listed enumerators, which then reads as "text".
  return "text";
}

std::string_view FamilyName(CommandFamily family) {
  switch (family) {
    case F::ControlFlow: return "Control flow";
    case F::Variables: return "Variables, strings and numbers";
    case F::Files: return "Files, folders and text files";
    case F::Registry: return "Registry, INI and XML";
    case F::Processes: return "Programs, services, restarts and scheduled tasks";
    case F::Components: return "Components";
    case F::Dialogs: return "Dialogs and messages";
    case F::WindowsInstaller: return "Windows Installer";
    case F::InstallTime: return "Install-time commands";
    case F::Media: return "Media";
    case F::SystemInformation: return "System information";
    case F::Accounts: return "Users, groups, shares and access rights";
    case F::Iis: return "IIS";
    case F::DotNet: return "Libraries and .NET assemblies";
    case F::Shell: return "Shell and platform";
  }
  // A value outside the listed families gets an empty name.
  return "";
}

// Returns views into values, so the text must outlive the result. "0|10" gives "0" and "10". Empty
// text gives no items, while "a||" gives "a", "" and "", because each bar ends one item and starts
// the next.
std::vector<std::string_view> SplitValues(std::string_view values) {
  std::vector<std::string_view> items;
  if (values.empty()) return items;
  size_t start = 0;
  for (;;) {
    size_t bar = values.find('|', start);
    // When no bar remains, the length is npos, so the last item runs to the end of the text.
    items.push_back(values.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return items;
}

namespace {

// "first-last" with two numbers: the range; nothing otherwise.
std::optional<std::pair<int64_t, int64_t>> Range(std::string_view item) {
  // The dash is searched from index 1 so that a leading minus of the first number is not taken as
  // the separator: "-5-5" splits at index 2 into "-5" and "5". An item with no dash after its
  // first character, such as "TRUE" or "7", is no range.
  size_t dash = item.find('-', 1);
  if (dash == std::string_view::npos) return std::nullopt;
  std::optional<int64_t> first = ParseInt64(item.substr(0, dash));
  // dash + 1 may equal the size, as in "5-", which hands an empty last side to ParseInt64.
  std::optional<int64_t> last = ParseInt64(item.substr(dash + 1));
  // If either side fails to parse, the item is no range, and the callers compare it as plain text
  // instead.
  if (!first || !last) return std::nullopt;
  return std::make_pair(*first, *last);
}

}  // namespace

// to joins a range's two ends and ", " joins the items: with to " to ", "0-6" becomes "0 to 6" and
// "0|10" becomes "0, 10". Range ends are written back from the parsed numbers, not copied from the
// item.
std::string ValuesText(std::string_view values, std::string_view to) {
  std::string out;
  for (std::string_view item : SplitValues(values)) {
    if (!out.empty()) out += ", ";
    if (auto range = Range(item))
      out += std::to_string(range->first) + std::string(to) + std::to_string(range->second);
    else
      out += item;
  }
  return out;
}

// Ranges are inclusive and need text to parse as a whole number; other items must equal text
// exactly, case included. With "0-4", "4" passes and "5" fails; with "TRUE|FALSE", "true" fails.
// An empty values string allows nothing.
bool IsAllowedValue(std::string_view values, std::string_view text) {
  for (std::string_view item : SplitValues(values)) {
    if (auto range = Range(item)) {
      std::optional<int64_t> number = ParseInt64(text);
      // Text that does not parse fails only this range item. Later items are still tried, so
      // "0-2|AUTO" would still accept "AUTO".
      if (number && *number >= range->first && *number <= range->second) return true;
    } else if (item == text) {
      return true;
    }
  }
  return false;
}

}  // namespace qm
