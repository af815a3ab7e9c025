/*
 * Builds the argument texts of regasm, ngen, installutil and the removal tool, and runs those
 * tools through a DotNetPlatform for the four commands registered at the end. ToolCascade walks
 * the framework versions of kFrameworkVersions, builds each tool's path below the Windows folder
 * and stops at the first exit code 0. Each command reads its bar-separated parameter and expands
 * variables. Assembly text that Quoted rejects is reported through ReportFailure; otherwise the
 * cascade runs. ngen retries 1.1 with its own arguments, and assembly removal tries both written
 * removal tools before the gacutil of 1.1.
 */
#include "system/dotnet_tools.h"

#include <span>

#include "commands/command_context.h"
#include "script/text.h"
#include "system/dotnet_framework.h"

namespace qm {

namespace {

// What LASTERROR says when an assembly text would break out of its quotes.
std::string QuoteRefusal(std::string_view command, std::string_view text) {
  return std::string(command) + ": the text \"" + std::string(text) +
         "\" holds a double quote and cannot be passed to a tool";
}

// A flag written after an assembly ("assembly|flag|flag"): missing or empty, it
// reads as its default.
std::string FlagOr(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

// Holds only references, so the interpreter and platform must outlive it; RunOne is also called
// directly for the removal tools, which are not framework tools.
class ToolCascade {
 public:
  ToolCascade(Interpreter& in, DotNetPlatform& platform) : in_(in), platform_(platform) {}

  // Runs the tool of each version in turn until one exits with 0; the last exit code.
  int Run(std::string_view tool, std::span<const std::string_view> versions, const std::string& arguments,
          const std::string& folder) {
    // With no versions the result stays kToolNotStarted; when every version fails, the exit code
    // of the last one tried is returned.
    int result = kToolNotStarted;
    for (std::string_view version : versions) {
      result = RunOne(FrameworkToolPath(platform_.WindowsFolder(), version, tool), arguments, folder);
      if (result == 0) break;
    }
    return result;
  }

  int RunOne(const std::string& program, const std::string& arguments, const std::string& folder) {
    ToolRun run{program, arguments, folder, true, false};
    // The interpreter's Pump is handed to RunTool as the callback it receives while the tool runs.
    return platform_.RunTool(run, [this] { in_.Pump(); });
  }

 private:
  Interpreter& in_;
  DotNetPlatform& platform_;
};

// Every version, newest first; ngen of 1.1 takes other arguments than the two after it.
constexpr std::span<const std::string_view> kAllVersions(kFrameworkVersions);
// The first two versions get the install/uninstall form of ngen and every version from the third
// on gets the 1.1 form, so the order of kFrameworkVersions decides which arguments each tool
// receives.
constexpr std::span<const std::string_view> kNgenVersions = kAllVersions.first(2);
constexpr std::span<const std::string_view> kVersion11 = kAllVersions.subspan(2);

// A display name stands for the first file of it found in the assembly cache.
std::string LocateAssembly(DotNetPlatform& platform, const std::string& assembly) {
  // Text with a folder part is a path and is used as given; otherwise it is tried as a display
  // name, and when no cache file exists the text is passed on unchanged.
  if (!ExtractFileDir(assembly).empty()) return assembly;
  for (const std::string& path : GlobalCachePaths(platform.WindowsFolder(), assembly))
    if (platform.FileExists(path)) return path;
  return assembly;
}

void RegisterAssembly(Interpreter& in, DotNetPlatform& platform) {
  CommandContext ctx(in);
  // The parameter reads "assembly|register|codebase": "C:\a.dll|FALSE" unregisters with codebase
  // defaulting to FALSE, and with no bar at all registration is on.
  BarSplit parts = SplitAtBar(ctx.Raw(1));
  BarSplit flags = SplitAtBar(FlagOr(parts.right, "TRUE"));
  bool registering = IsTrue(flags.left);
  bool codebase = IsTrue(FlagOr(flags.right, "FALSE"));
  // Only the assembly part is variable-expanded; the flags are compared as written.
  std::string assembly = LocateAssembly(platform, ctx.Vars().Expand(parts.left));
  std::optional<std::string> arguments = RegasmArguments(assembly, registering, codebase);
  if (!arguments) return ctx.ReportFailure(QuoteRefusal(ctx.Name(), assembly));
  // The exit code is not reported; each tool runs in the assembly's own folder.
  ToolCascade(in, platform).Run("regasm.exe", kAllVersions, *arguments, ExtractFileDir(assembly));
}

void GenerateNativeImages(Interpreter& in, DotNetPlatform& platform) {
  CommandContext ctx(in);
  BarSplit parts = SplitAtBar(ctx.Raw(1));
  bool install = IsTrue(FlagOr(parts.right, "TRUE"));
  std::string assembly = ctx.Vars().Expand(parts.left);
  std::optional<std::string> arguments = NgenArguments(assembly, install, false);
  if (!arguments) return ctx.ReportFailure(QuoteRefusal(ctx.Name(), assembly));
  std::string folder = ExtractFileDir(assembly);
  ToolCascade tools(in, platform);
  // The newer ngen versions run first, and only when neither exits with 0 is 1.1 tried; its
  // arguments are dereferenced unchecked because the same assembly text already passed Quoted.
  if (tools.Run("ngen.exe", kNgenVersions, *arguments, folder) == 0) return;
  tools.Run("ngen.exe", kVersion11, *NgenArguments(assembly, install, true), folder);
}

void RunInstallerClass(Interpreter& in, DotNetPlatform& platform) {
  CommandContext ctx(in);
  std::string assembly = ctx.Expanded(1);
  // The second parameter, path-expanded, chooses install when true and uninstall ("/u") otherwise.
  std::optional<std::string> arguments = InstallUtilArguments(assembly, IsTrue(ctx.PathExpanded(2)));
  if (!arguments) return ctx.ReportFailure(QuoteRefusal(ctx.Name(), assembly));
  ToolCascade(in, platform).Run("installutil.exe", kAllVersions, *arguments, ExtractFileDir(assembly));
}

// Runs one removal tool once per assembly of the package, in the tool's folder; the
// exit code of the last run, or 0 when nothing ran.
int RemoveWith(ToolCascade& tools, const std::string& program, const std::vector<PackageAssembly>& assemblies) {
  // Assemblies whose name or version holds a double quote are skipped without a run, so a list in
  // which every entry is skipped also gives 0.
  int result = 0;
  for (const PackageAssembly& assembly : assemblies) {
    std::optional<std::string> arguments = RemovalArguments(assembly.name, assembly.version);
    if (!arguments) continue;
    // Only the last run's exit code survives; earlier failures do not change the result.
    result = tools.RunOne(program, *arguments, ExtractFileDir(program));
  }
  return result;
}

void RemoveAssemblies(Interpreter& in, DotNetPlatform& platform) {
  CommandContext ctx(in);
  // MSIFILE names the package whose assembly table is read; when it lists no assemblies nothing is
  // written or run.
  std::vector<PackageAssembly> assemblies = platform.PackageAssemblies(ctx.Get("MSIFILE"));
  if (assemblies.empty()) return;
  ToolCascade tools(in, platform);
  std::string support = ctx.Get("SUPPORTDIR");
  // The v4 tool is written and tried first, then the v2 tool; each call writes a new copy, and a
  // failed write throws ScriptError out of the command.
  for (const RemovalTool& tool : {kRemovalTool4, kRemovalTool2})
    if (RemoveWith(tools, platform.WriteRemovalTool(support, tool), assemblies) == 0) return;
  // When neither written tool ends with 0, the gacutil of framework 1.1 runs with the same
  // per-assembly arguments; its result is not used.
  RemoveWith(tools, FrameworkToolPath(platform.WindowsFolder(), kFramework11, "gacutil.exe"), assemblies);
}

}  // namespace

// For "C:\a.dll", registering with codebase, the result is /tlb /codebase "C:\a.dll" /silent.
std::optional<std::string> RegasmArguments(std::string_view assembly, bool registering, bool codebase) {
  std::optional<std::string> quoted = Quoted(assembly);
  if (!quoted) return std::nullopt;
  std::string switches = registering ? "/tlb" : "/tlb /unregister";
  if (codebase) switches += " /codebase";
  return switches + " " + *quoted + " /silent";
}

std::optional<std::string> NgenArguments(std::string_view assembly, bool install, bool version11) {
  std::optional<std::string> quoted = Quoted(assembly);
  if (!quoted) return std::nullopt;
  // ngen 1.1 installs by default and removes with "/delete".
  const char* action = version11 ? (install ? "" : "/delete") : (install ? "install" : "uninstall");
  return std::string(action) + " " + *quoted;
}

std::optional<std::string> InstallUtilArguments(std::string_view assembly, bool install) {
  std::optional<std::string> quoted = Quoted(assembly);
  if (!quoted) return std::nullopt;
  // Install likewise yields a leading blank before the quoted assembly.
  return std::string(install ? "" : "/u") + " " + *quoted;
}

std::optional<std::string> RemovalArguments(std::string_view name, std::string_view version) {
  std::optional<std::string> quoted = Quoted(std::string(name) + ",Version=" + std::string(version));
  if (!quoted) return std::nullopt;
  return "/u " + *quoted;
}

std::vector<std::string> GlobalCachePaths(std::string_view windowsFolder, std::string_view displayName) {
  constexpr std::string_view kVersionKey = "Version=";
  constexpr std::string_view kTokenKey = "PublicKeyToken=";
  size_t versionAt = FindNoCase(displayName, kVersionKey);
  size_t tokenAt = FindNoCase(displayName, kTokenKey);
  size_t comma = displayName.find(',');
  // Both keys must be present, and a text starting with a comma has no name.
  if (versionAt == std::string_view::npos || tokenAt == std::string_view::npos || comma == 0) return {};
  std::string name(displayName.substr(0, comma));
  std::string_view versionText = displayName.substr(versionAt + kVersionKey.size());
  std::string version(versionText.substr(0, versionText.find(',')));
  // The version stops at the next comma, but the token runs to the end of the text, so anything
  // written after it becomes part of the token.
  std::string token(displayName.substr(tokenAt + kTokenKey.size()));
  std::string relative = name + "\\" + version + "__" + token + "\\" + name + ".dll";
  std::vector<std::string> paths;
  for (const char* cache : {"GAC_MSIL", "GAC_32", "GAC_64", "GAC"})
    paths.push_back(WithTrailingBackslash(windowsFolder) + "assembly\\" + cache + "\\" + relative);
  return paths;
}

void RegisterDotNetCommands(CommandTable& table, DotNetPlatform& platform) {
  // The lambdas keep a pointer to the platform, so it must outlive every use of these commands.
  DotNetPlatform* p = &platform;
  table.Add("Register Assembly", [p](Interpreter& in) { RegisterAssembly(in, *p); });
  table.Add("Generate Native Images", [p](Interpreter& in) { GenerateNativeImages(in, *p); });
  table.Add("Run .NET Installer Class", [p](Interpreter& in) { RunInstallerClass(in, *p); });
  table.Add("Remove Assemblies", [p](Interpreter& in) { RemoveAssemblies(in, *p); });
}

}  // namespace qm
