/*
 * Provides the "Create Media Center" and "Delete Media Center" commands and the registry work
 * behind them. Creating an entry first writes the application key under Extensibility\Applications
 * with the title. Only when that write succeeds is the Start Menu category key written, with the
 * id, title, program, optional context and image, and the time stamp. Deleting removes the Start
 * Menu key first and then the application key, each only if it exists. The interpreter's bitness
 * mode is passed through to every registry call.
 */
#include "system/media_center.h"

#include "commands/command_context.h"
#include "script/interpreter.h"

namespace qm {

namespace {

// Ends with a backslash so that the subkey paths can be appended directly.
constexpr const char* kExtensibility = "Software\\Microsoft\\Windows\\CurrentVersion\\Media Center\\Extensibility\\";
// The time stamp every entry carries.
constexpr uint32_t kTimeStamp = 141509460;

void CreateMediaCenter(Interpreter& in, MediaCenterRegistry& registry) {
  CommandContext ctx(in);
  MediaCenterEntry entry;
  entry.program = ctx.PathExpanded(1);
  entry.context = ctx.Expanded(2);
  entry.image = ctx.PathExpanded(3);
  entry.applicationId = ctx.Expanded(4);
  // The raw fifth argument is translated first and expanded afterwards, so variables in the
  // translated title are expanded as well.
  entry.title = ctx.Vars().Expand(in.Services().Translate(in.CurrentGuid(), 1, ctx.Raw(5)));
  CreateMediaCenterEntry(registry, in.bitnessMode, entry);
}

void DeleteMediaCenter(Interpreter& in, MediaCenterRegistry& registry) {
  CommandContext ctx(in);
  DeleteMediaCenterEntry(registry, in.bitnessMode, ctx.Expanded(1));
}

}  // namespace

std::string MediaCenterApplicationKey(const std::string& applicationId) {
  return std::string(kExtensibility) + "Applications\\" + applicationId;
}

std::string MediaCenterStartMenuKey(const std::string& applicationId) {
  return std::string(kExtensibility) + "Categories\\Start Menu\\" + applicationId;
}

// An empty id, or one with a backslash such as "a\\b", would not name a single subkey directly
// below Applications or Start Menu, so it is rejected.
bool IsMediaCenterIdentifier(const std::string& applicationId) {
  return !applicationId.empty() && applicationId.find('\\') == std::string::npos;
}

void CreateMediaCenterEntry(MediaCenterRegistry& registry, const std::string& bitnessMode,
                            const MediaCenterEntry& entry) {
  // An invalid id makes the command do nothing, without any error.
  if (!IsMediaCenterIdentifier(entry.applicationId)) return;
  // When the application key cannot be written, the Start Menu entry is not attempted.
  if (!registry.WriteKey(bitnessMode, MediaCenterApplicationKey(entry.applicationId), {{"Title", entry.title}}))
    return;
  std::vector<MediaCenterValue> values = {
      {"AppId", entry.applicationId}, {"Title", entry.title}, {"Run", entry.program}};
  // Context and ImageUrl are written only when they are non-empty; AppId, Title, Run and TimeStamp
  // are always written.
  if (!entry.context.empty()) values.push_back({"Context", entry.context});
  if (!entry.image.empty()) values.push_back({"ImageUrl", entry.image});
  values.push_back({"TimeStamp", kTimeStamp});
  // The result of the second write is not checked, so a failure here leaves the application key in
  // place.
  registry.WriteKey(bitnessMode, MediaCenterStartMenuKey(entry.applicationId), values);
}

void DeleteMediaCenterEntry(MediaCenterRegistry& registry, const std::string& bitnessMode,
                            const std::string& applicationId) {
  if (!IsMediaCenterIdentifier(applicationId)) return;
  // The Start Menu key is deleted before the application key, and a key that does not exist is
  // skipped rather than deleted.
  for (const std::string& key : {MediaCenterStartMenuKey(applicationId), MediaCenterApplicationKey(applicationId)})
    if (registry.KeyExists(bitnessMode, key)) registry.DeleteKey(bitnessMode, key);
}

void RegisterMediaCenterCommands(CommandTable& table, MediaCenterRegistry& registry) {
  // The registry is captured by pointer, so it must outlive the command table.
  MediaCenterRegistry* r = &registry;
  table.Add("Create Media Center", [r](Interpreter& in) { CreateMediaCenter(in, *r); });
  table.Add("Delete Media Center", [r](Interpreter& in) { DeleteMediaCenter(in, *r); });
}

}  // namespace qm
