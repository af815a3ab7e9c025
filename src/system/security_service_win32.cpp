/*
 * Reads and writes the discretionary access list of a named object through the system's
 * named-security calls, and turns trustees into identifier bytes. ReadList copies each entry out
 * as raw bytes, and WriteList packs such bytes back into a list it builds itself. A descriptor the
 * system allocates is owned by LocalDescriptor and freed when the call returns.
 */
#include "system/security_service_win32.h"

#include <windows.h>
#include <aclapi.h>

#include <vector>

#include "system/account_service_win32.h"
#include "system/system_probe_win32.h"
#include "win32/handles.h"

namespace qm {

namespace {

// Relies on SecurityObjectKind values matching SE_OBJECT_TYPE numerically.
SE_OBJECT_TYPE ObjectType(SecurityObjectKind kind) { return static_cast<SE_OBJECT_TYPE>(kind); }

// A security descriptor the system allocated.
class LocalDescriptor {
 public:
  LocalDescriptor() = default;
  LocalDescriptor(const LocalDescriptor&) = delete;
  LocalDescriptor& operator=(const LocalDescriptor&) = delete;
  ~LocalDescriptor() {
    if (sd_) ::LocalFree(sd_);
  }
  // Hands out the slot for the system call to fill; the destructor frees whatever ends up there.
  PSECURITY_DESCRIPTOR* Put() { return &sd_; }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;
};

}  // namespace

bool Win32SecurityService::IsNt() { return IsNtPlatform(); }

std::optional<AccessList> Win32SecurityService::ReadList(SecurityObjectKind kind, const std::string& name) {
  PACL dacl = nullptr;
  LocalDescriptor sd;
  if (::GetNamedSecurityInfoA(name.c_str(), ObjectType(kind), DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, sd.Put()) != ERROR_SUCCESS)
    return std::nullopt;
  AccessList list;
  // A null list from the system means no list at all, which is distinct from an empty one; present
  // carries that difference to WriteList.
  list.present = dacl != nullptr;
  if (!dacl) return list;
  list.revision = dacl->AclRevision;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(ace);
    // Each entry is copied byte for byte using the size in its own header, so entries of any type
    // survive a read and write unchanged.
    list.entries.emplace_back(bytes, bytes + static_cast<const ACE_HEADER*>(ace)->AceSize);
  }
  return list;
}

bool Win32SecurityService::WriteList(SecurityObjectKind kind, const std::string& name, const AccessList& list) {
  std::vector<uint8_t> buffer;
  PACL acl = nullptr;
  if (list.present) {
    size_t size = sizeof(ACL);
    std::vector<uint8_t> entries;
    for (const AceBytes& entry : list.entries) entries.insert(entries.end(), entry.begin(), entry.end());
    size += entries.size();
    // The buffer size is rounded up to a multiple of four: a header of 8 plus entries of 20 bytes
    // gives 28, while 8 plus 22 gives 32.
    buffer.resize((size + 3) & ~size_t{3});
    acl = reinterpret_cast<PACL>(buffer.data());
    if (!::InitializeAcl(acl, static_cast<DWORD>(buffer.size()), list.revision)) return false;
    // All entries are added in one call as one contiguous block, appended at the end of the list.
    if (!entries.empty() &&
        !::AddAce(acl, list.revision, MAXDWORD, entries.data(), static_cast<DWORD>(entries.size())))
      return false;
  }
  // A list the script asked to be absent or empty must not be filled again from the
  // parent's inheritable entries; a granted list keeps inheriting.
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  // PROTECTED_DACL_SECURITY_INFORMATION is set only when the list is absent or empty.
  if (!list.present || list.entries.empty()) what |= PROTECTED_DACL_SECURITY_INFORMATION;
  return ::SetNamedSecurityInfoA(const_cast<char*>(name.c_str()), ObjectType(kind), what, nullptr, nullptr, acl,
                                 nullptr) == ERROR_SUCCESS;
}

std::optional<SidBytes> ProcessUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  win32::UniqueHandle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> buffer(size);
  if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
  PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  const auto* bytes = static_cast<const uint8_t*>(sid);
  // The identifier is copied out of the buffer before the buffer is freed.
  return SidBytes(bytes, bytes + ::GetLengthSid(sid));
}

std::optional<SidBytes> Win32SecurityService::Resolve(const Trustee& trustee) {
  switch (trustee.kind) {
    case Trustee::Kind::Sid:
      return ParseSid(trustee.text);
    case Trustee::Kind::CurrentUser:
      return ProcessUserSid();
    case Trustee::Kind::AccountName:
      // An empty system name has the account looked up from the local computer.
      return LookUpAccountSid("", trustee.text);
  }
  return std::nullopt;
}

}  // namespace qm
