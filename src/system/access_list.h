// A discretionary access list as Windows keeps it: absent (a null list, which lets
// everyone do everything) or present with entries in order. Entries stay the bytes
// the system gave, so what the commands do not touch is written back unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "system/security_identifier.h"

namespace qm {

using AceBytes = std::vector<uint8_t>;

// Entry types and inheritance flags as Windows numbers them.
inline constexpr uint8_t kAccessAllowedAce = 0;
inline constexpr uint8_t kObjectInheritAce = 0x01;
inline constexpr uint8_t kContainerInheritAce = 0x02;
inline constexpr uint8_t kInheritOnlyAce = 0x08;
inline constexpr uint8_t kInheritedAce = 0x10;

// One access-allowed entry to add: rights and inheritance flags.
struct AccessGrant {
  uint32_t mask = 0;
  uint8_t flags = 0;
  bool operator==(const AccessGrant&) const = default;
};

struct AccessList {
  bool present = false;
  uint8_t revision = 2;  // ACL_REVISION; lists with object entries keep theirs
  std::vector<AceBytes> entries;
};

// The fields of an entry's bytes; sid is empty for an entry that names none.
struct AceFields {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint32_t mask = 0;
  SidBytes sid;
};
AceFields ReadAce(const AceBytes& entry);

AceBytes AllowedAce(const SidBytes& sid, const AccessGrant& grant);

// The operations the access-control commands use. Grant first removes every entry
// that names the trustee (whatever its type), then appends one allowed entry per
// grant, so a trustee granted twice holds only the second grant.
void RemoveTrustee(AccessList& list, const SidBytes& trustee);
void Grant(AccessList& list, const SidBytes& trustee, const std::vector<AccessGrant>& grants);
// An absent list becomes a present, empty one; a present list is kept.
void MakePresent(AccessList& list);
// A null list: unrestricted access.
void MakeAbsent(AccessList& list);
// Absent, then present: an empty list, which lets nobody in.
void ClearList(AccessList& list);

}  // namespace qm
