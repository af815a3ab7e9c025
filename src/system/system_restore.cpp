#include "system/system_restore.h"

#include "commands/command_context.h"
#include "script/interpreter.h"
#include "script/text.h"

namespace qm {

namespace {

// Event types of the restore-point record: nested changes on the NT family, plain
// ones on the 95 family.
constexpr uint32_t kBeginSystemChange = 100;
constexpr uint32_t kEndSystemChange = 101;
constexpr uint32_t kBeginNestedSystemChange = 102;
constexpr uint32_t kEndNestedSystemChange = 103;

// Status name "UNKNOWN" for a failure that reported no status of its own.
constexpr uint32_t kUnknownStatus = 0xFFFFFFFF;

void SystemRestore(Interpreter& in, SystemRestoreApi& api) {
  CommandContext ctx(in);
  if (!ctx.Bool(1)) {
    EndRestorePoint(api, ctx.Expanded(6), ctx.Bool(7));
    return;
  }
  std::string description = ctx.Vars().Expand(in.Services().Translate(in.CurrentGuid(), 1, ctx.Raw(4)));
  std::string target = ctx.TargetAsWritten(3);
  int64_t typeCode = ctx.Integer(5);
  std::string result = BeginRestorePoint(api, description, typeCode);
  if (!target.empty()) ctx.Set(target, result);
}

}  // namespace

uint32_t RestorePointType(int64_t code) {
  switch (code) {
    case 1: return 12;  // MODIFY_SETTINGS
    case 2: return 1;   // APPLICATION_UNINSTALL
    case 3: return 10;  // DEVICE_DRIVER_INSTALL
    default: return 0;  // APPLICATION_INSTALL
  }
}

std::string RestoreStatusName(uint32_t status) {
  switch (status) {
    case 10: return "SAFEMODE";
    case 13: return "SEQUENCE";
    case 80: return "FILERENAME";
    case 112: return "DISKFULL";
    case 1058: return "DISABLED";
    case 1359: return "INTERNAL";
    case 1460: return "TIMEOUT";
    case kRestoreUnavailable: return "UNINSTALLED";
  }
  return "UNKNOWN";
}

std::string RestoreDescription(const std::string& description) {
  return description.substr(0, kRestoreDescriptionField - 1);
}

std::string BeginRestorePoint(SystemRestoreApi& api, const std::string& description, int64_t typeCode) {
  if (!api.Present()) return RestoreStatusName(kRestoreUnavailable);
  RestorePointRequest request;
  request.eventType = api.NtPlatform() ? kBeginNestedSystemChange : kBeginSystemChange;
  request.restorePointType = RestorePointType(typeCode);
  request.description = RestoreDescription(description);
  RestorePointResult result = api.SetRestorePoint(request);
  if (result.succeeded) return std::to_string(result.sequenceNumber);
  // A failed call whose record says "no error" still made no restore point: it must
  // not read as sequence number 0.
  return RestoreStatusName(result.status != 0 ? result.status : kUnknownStatus);
}

void EndRestorePoint(SystemRestoreApi& api, const std::string& sequenceText, bool remove) {
  std::optional<int64_t> sequence = ParseInt64(sequenceText);
  if (!sequence || !api.Present()) return;
  RestorePointRequest request;
  request.eventType = api.NtPlatform() ? kEndNestedSystemChange : kEndSystemChange;
  request.sequenceNumber = *sequence;
  api.SetRestorePoint(request);
  if (remove) api.RemoveRestorePoint(static_cast<uint32_t>(*sequence));
}

void RegisterSystemRestoreCommands(CommandTable& table, SystemRestoreApi& api) {
  SystemRestoreApi* a = &api;
  table.Add("System Restore", [a](Interpreter& in) { SystemRestore(in, *a); });
}

}  // namespace qm
