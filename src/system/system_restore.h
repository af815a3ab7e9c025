// System Restore points ("System Restore"): beginning a nested restore point and
// answering its sequence number or the name of the status that stopped it, and
// ending (and optionally removing) it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script/command_table.h"

namespace qm {

// The restore-point record's description field holds 64 bytes, its terminator
// included.
inline constexpr size_t kRestoreDescriptionField = 64;
// The status of an absent interface, also stored as its sequence number.
inline constexpr uint32_t kRestoreUnavailable = 2147483647;

struct RestorePointRequest {
  uint32_t eventType = 0;
  uint32_t restorePointType = 0;
  int64_t sequenceNumber = 0;
  std::string description;  // at most kRestoreDescriptionField - 1 characters
};

struct RestorePointResult {
  bool succeeded = false;
  uint32_t status = 0;
  int64_t sequenceNumber = 0;
};

// The system's restore-point library, loaded when the engine starts.
class SystemRestoreApi {
 public:
  virtual ~SystemRestoreApi() = default;
  // The library and both its functions were found.
  virtual bool Present() = 0;
  virtual bool NtPlatform() = 0;
  virtual RestorePointResult SetRestorePoint(const RestorePointRequest& request) = 0;
  virtual void RemoveRestorePoint(uint32_t sequenceNumber) = 0;
};

// The restore-point type of a type code 0-3; other codes take the type of code 0.
uint32_t RestorePointType(int64_t code);
// The name stored for a status that stopped a restore point from beginning.
std::string RestoreStatusName(uint32_t status);
// The description as the record holds it: cut so that its terminator still fits.
std::string RestoreDescription(const std::string& description);

// Begins a restore point: the sequence number in decimal, or the status name.
std::string BeginRestorePoint(SystemRestoreApi& api, const std::string& description, int64_t typeCode);
// Ends the restore point of a sequence number given as text (nothing happens when
// it is no decimal integer), and removes it when asked.
void EndRestorePoint(SystemRestoreApi& api, const std::string& sequenceText, bool remove);

void RegisterSystemRestoreCommands(CommandTable& table, SystemRestoreApi& api);

}  // namespace qm
