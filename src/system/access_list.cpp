#include "system/access_list.h"

#include <algorithm>

namespace qm {

namespace {

constexpr size_t kHeaderSize = 4;  // type, flags, 16-bit size
constexpr size_t kMaskSize = 4;

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void AppendLe(AceBytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Object entries (allowed, denied, audit, alarm and their callback forms) carry a
// flags word and up to two GUIDs between the mask and the identifier.
bool IsObjectAce(uint8_t type) {
  return (type >= 5 && type <= 8) || type == 11 || type == 12 || type == 15 || type == 16;
}

// Types whose identifier follows the mask directly.
bool IsPlainAce(uint8_t type) {
  return type <= 3 || type == 9 || type == 10 || type == 13 || type == 14 || (type >= 17 && type <= 19);
}

}  // namespace

AceFields ReadAce(const AceBytes& entry) {
  AceFields fields;
  if (entry.size() < kHeaderSize + kMaskSize) return fields;
  fields.type = entry[0];
  fields.flags = entry[1];
  fields.mask = ReadLe32(entry.data() + kHeaderSize);
  size_t offset = kHeaderSize + kMaskSize;
  if (IsObjectAce(fields.type)) {
    if (entry.size() < offset + 4) return fields;
    uint32_t present = ReadLe32(entry.data() + offset);
    offset += 4 + ((present & 1) ? 16 : 0) + ((present & 2) ? 16 : 0);
  } else if (!IsPlainAce(fields.type)) {
    return fields;
  }
  if (offset > entry.size()) return fields;
  size_t length = SidLength(entry.data() + offset, entry.size() - offset);
  if (length) fields.sid.assign(entry.begin() + offset, entry.begin() + offset + length);
  return fields;
}

AceBytes AllowedAce(const SidBytes& sid, const AccessGrant& grant) {
  AceBytes entry{kAccessAllowedAce, grant.flags};
  AppendLe(entry, static_cast<uint32_t>(kHeaderSize + kMaskSize + sid.size()), 2);
  AppendLe(entry, grant.mask, 4);
  entry.insert(entry.end(), sid.begin(), sid.end());
  return entry;
}

void RemoveTrustee(AccessList& list, const SidBytes& trustee) {
  std::erase_if(list.entries, [&](const AceBytes& entry) { return ReadAce(entry).sid == trustee; });
}

void Grant(AccessList& list, const SidBytes& trustee, const std::vector<AccessGrant>& grants) {
  // Granting to a null list first makes it present: an entry needs a list to live in.
  MakePresent(list);
  RemoveTrustee(list, trustee);
  auto inherited = std::find_if(list.entries.begin(), list.entries.end(),
                                [](const AceBytes& entry) { return ReadAce(entry).flags & kInheritedAce; });
  std::vector<AceBytes> added;
  for (const AccessGrant& grant : grants) added.push_back(AllowedAce(trustee, grant));
  list.entries.insert(inherited, added.begin(), added.end());
}

void MakePresent(AccessList& list) { list.present = true; }

void MakeAbsent(AccessList& list) {
  list.present = false;
  list.entries.clear();
}

void ClearList(AccessList& list) {
  MakeAbsent(list);
  MakePresent(list);
}

}  // namespace qm
