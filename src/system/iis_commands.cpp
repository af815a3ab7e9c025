/*
 * Registers the IIS script commands as handlers that share one IisCommands object. Each handler
 * reads its parameters through CommandContext, either path-expanded, translated, or parsed as
 * flags and integers. It then picks the back end for that call from IISHOST and the version test,
 * and may store a result in the variable named by a parameter. Bad integers raise ScriptError,
 * except in "Get IIS Property", which stores its failure value instead. "Create Virtual Folder"
 * also runs the ASP.NET registration tool once the back end reports the folder created.
 */
#include "system/iis_commands.h"

#include <memory>

#include "commands/command_context.h"
#include "script/interpreter.h"
#include "script/script_error.h"
#include "script/text.h"
#include "system/iis_command_line.h"

namespace qm {

namespace {

// Text that ParseInt32 rejects, such as "12a", is a run-time error that quotes the text.
int32_t Number(const std::string& text) {
  std::optional<int32_t> value = ParseInt32(text);
  if (!value) throw ScriptError("'" + text + "' is not a valid integer value");
  return *value;
}

// Parameter k translated (text number n), then path-expanded.
std::string Translated(CommandContext& ctx, size_t k, int n) {
  Interpreter& in = ctx.In();
  // Translation works on the raw parameter; path expansion runs only on the translated text.
  return NormalisePath(ctx.Vars(), in.Services().Translate(in.CurrentGuid(), n, ctx.Raw(k)));
}

bool Flag(CommandContext& ctx, size_t k) { return IsTrue(ctx.PathExpanded(k)); }
int32_t Integer(CommandContext& ctx, size_t k) { return Number(ctx.PathExpanded(k)); }

// A parameter split at its first "|": the part before and the part after (nothing
// when there is no "|").
std::pair<std::string, std::optional<std::string>> SplitAtBar(const std::string& text) {
  size_t bar = text.find('|');
  if (bar == std::string::npos) return {text, std::nullopt};
  return {text.substr(0, bar), text.substr(bar + 1)};
}

// Parameters 1-5 of the property commands: site-level flag, (2 not used), site
// index with the extended flag after "|", folder, property name.
IisPropertyAddress PropertyAddress(CommandContext& ctx) {
  IisPropertyAddress address;
  address.siteLevel = Flag(ctx, 1);
  // The raw text is split before expansion, so a "|" that comes from an expanded variable is never
  // the separator.
  auto [site, extended] = SplitAtBar(ctx.Raw(3));
  address.siteIndex = Number(NormalisePath(ctx.Vars(), site));
  // With no "|" the folder is not extended.
  address.extended = IsTrue(extended.value_or("FALSE"));
  address.folder = ctx.PathExpanded(4);
  address.name = ctx.PathExpanded(5);
  return address;
}

class IisCommands {
 public:
  explicit IisCommands(IisServices& services) : services_(services) {}

  void GetSiteList(Interpreter& in) {
    CommandContext ctx(in);
    std::string target = ctx.TargetStripped(1);
    ctx.Set(target, Admin(ctx).SiteList());
  }

  void GetSiteIndex(Interpreter& in) {
    CommandContext ctx(in);
    std::string description = Translated(ctx, 1, 1);
    std::string target = ctx.TargetStripped(2);
    ctx.Set(target, std::to_string(Admin(ctx).SiteIndex(description)));
  }

  void GetProperty(Interpreter& in) {
    CommandContext ctx(in);
    // The target is read outside the try, so a bad target parameter still raises.
    std::string target = ctx.TargetStripped(6);
    std::string value = kIisPropertyError;
    try {
      IisPropertyAddress address = PropertyAddress(ctx);
      value = Admin(ctx).GetProperty(address).value_or(kIisPropertyError);
    } catch (const ScriptError&) {
      // The command's own failure value stands for every failure while it runs.
    }
    ctx.Set(target, value);
  }

  void SetProperty(Interpreter& in) {
    CommandContext ctx(in);
    // Unlike GetProperty, a bad site index here raises ScriptError.
    IisPropertyAddress address = PropertyAddress(ctx);
    Admin(ctx).SetProperty(address, ctx.PathExpanded(6));
  }

  void CreateSite(Interpreter& in) {
    CommandContext ctx(in);
    IisSiteSpec site;
    site.description = Translated(ctx, 1, 1);
    site.siteIndex = ctx.PathExpanded(2);
    site.ipAddress = ctx.PathExpanded(3);
    site.hostHeader = ctx.PathExpanded(4);
    site.port = ctx.PathExpanded(5);
    site.sslPort = ctx.PathExpanded(6);
    site.connectionTimeout = Integer(ctx, 7);
    site.keepAlive = Flag(ctx, 8);
    site.logging = Flag(ctx, 9);
    site.enableAsp = Flag(ctx, 10);
    site.enableExecutables = Flag(ctx, 11);
    site.unlimitedConnections = Flag(ctx, 12);
    site.parameter13 = Flag(ctx, 13);
    site.maxConnections = Integer(ctx, 14);
    site.serverSize = Integer(ctx, 15);
    Admin(ctx).CreateSite(site);
  }

  void CreateFolder(Interpreter& in) {
    CommandContext ctx(in);
    IisFolderSpec folder;
    folder.folder = Translated(ctx, 1, 1);
    folder.physicalPath = ctx.PathExpanded(2);
    folder.readSource = Flag(ctx, 3);
    folder.read = Flag(ctx, 4);
    folder.write = Flag(ctx, 5);
    folder.directoryBrowsing = Flag(ctx, 6);
    folder.logVisits = Flag(ctx, 7);
    folder.contentIndexed = Flag(ctx, 8);
    // Parameter 9 is the mode, optionally followed by "|" and a pool. For example, "1|Pool1" gives
    // mode 1 and pool "Pool1"; with no "|" the pool is empty.
    auto [mode, pool] = SplitAtBar(ctx.PathExpanded(9));
    folder.applicationMode = Number(mode);
    folder.applicationPool = pool.value_or("");
    auto [execute, aspNet] = SplitAtBar(ctx.PathExpanded(10));
    folder.executePermission = Number(execute);
    // With no "|" in parameter 10 the code counts as "0", which registers nothing and sets runtime
    // None.
    AspNetVersion version = AspNetVersionOf(aspNet.value_or("0"));
    folder.runtime = version.runtime;
    folder.defaultDocumentEnabled = Flag(ctx, 11);
    folder.defaultDocuments = Translated(ctx, 12, 2);
    folder.documentFooter = Translated(ctx, 13, 3);
    folder.anonymousAccess = Flag(ctx, 14);
    folder.windowsAuthentication = Flag(ctx, 15);
    folder.basicAuthentication = Flag(ctx, 16);
    folder.mimeMap = ctx.PathExpanded(17);
    folder.siteIndex = Integer(ctx, 18);
    // Registration runs only when the back end reports the folder created and the code names a
    // framework folder.
    if (!Admin(ctx).CreateFolder(folder) || !version.folder) return;
    std::string program = AspNetRegistrationProgram(services_.WindowsFolder(), version.folder);
    // The metabase path uses parameter 18 as text rather than the parsed integer. For example,
    // site "1" with folder "app" gives "w3svc/1/Root/app".
    std::string path = AspNetMetabasePath(ctx.PathExpanded(18), folder.folder);
    // The tool runs in its own folder.
    services_.RunTool(program, AspNetRegistrationArguments(path), ExtractFileDir(program));
  }

  void DeleteSite(Interpreter& in) {
    CommandContext ctx(in);
    int32_t site = Integer(ctx, 1);
    Admin(ctx).DeleteSite(site);
  }

  void DeleteFolder(Interpreter& in) {
    CommandContext ctx(in);
    int32_t site = Integer(ctx, 1);
    Admin(ctx).DeleteFolder(site, ctx.PathExpanded(2));
  }

  void ControlSite(Interpreter& in) {
    CommandContext ctx(in);
    int32_t site = Integer(ctx, 1);
    // The action is parsed from the raw parameter, without path expansion.
    int32_t action = Number(ctx.Raw(2));
    Admin(ctx).ControlSite(site, action);
  }

  void AnonymousUser(Interpreter& in) {
    CommandContext ctx(in);
    // With no target parameter the command does nothing, so no back end is chosen.
    if (ctx.Raw(1).empty()) return;
    std::string target = ctx.TargetAsWritten(1);
    ctx.Set(target, Admin(ctx).AnonymousUser());
  }

 private:
  // Every command takes the host from IISHOST before its work.
  IisAdministration& Admin(CommandContext& ctx) { return ChooseIisBackEnd(services_, ctx.Get("IISHOST")); }

  IisServices& services_;
};

}  // namespace

// The sum is computed in 64 bits. For example, 7 and 0 give 70, which counts as later; 6 and 0
// give 60, which does not.
bool IisIsVersion7OrLater(std::optional<uint32_t> major, std::optional<uint32_t> minor) {
  if (!major || !minor) return false;
  return 10ull * *major + *minor > 69;
}

IisAdministration& ChooseIisBackEnd(IisServices& services, const std::string& host) {
  // The version test is asked on every call, so the back end can change between commands.
  return services.Iis7OrLater() ? services.Library() : services.Metabase(host);
}

AspNetVersion AspNetVersionOf(const std::string& code) {
  if (code == "1") return {"v1.1.4322", AspNetRuntime::V11};
  if (code == "2") return {"v2.0.50727", AspNetRuntime::V20};
  if (code == "3") return {"v4.0.30319", AspNetRuntime::V40};
  // Any other code, "0" and empty text included, gives a null folder and runtime None.
  return {nullptr, AspNetRuntime::None};
}

void RegisterIisCommands(CommandTable& table, IisServices& services) {
  // Each handler lambda captures the shared_ptr, so the one IisCommands lives as long as the table
  // holds any of its handlers. The services it refers to must outlive them.
  auto commands = std::make_shared<IisCommands>(services);
  // The table is captured by reference, and add is only used while registering.
  auto add = [&](const char* name, void (IisCommands::*handler)(Interpreter&)) {
    table.Add(name, [commands, handler](Interpreter& in) { ((*commands).*handler)(in); });
  };
  add("Get IIS Site List", &IisCommands::GetSiteList);
  add("Get IIS Site Index", &IisCommands::GetSiteIndex);
  add("Get IIS Property", &IisCommands::GetProperty);
  add("Set IIS Property", &IisCommands::SetProperty);
  add("Create IIS Site", &IisCommands::CreateSite);
  add("Create Virtual Folder", &IisCommands::CreateFolder);
  add("Delete IIS Site", &IisCommands::DeleteSite);
  add("Delete Virtual Folder", &IisCommands::DeleteFolder);
  add("Control IIS Site", &IisCommands::ControlSite);
  add("IIS Anonymous User", &IisCommands::AnonymousUser);
}

}  // namespace qm
