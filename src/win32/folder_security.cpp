/*
 * Builds, applies and checks an administrators-only rights descriptor for folders. Creating and
 * securing both convert the same descriptor text through Descriptor, and creation falls back to
 * plain CreateDirectoryA plus SecureFolder when the owner cannot be set. The check accepts a
 * folder only if its owner, and every entry that grants a change right, name administrators or the
 * system.
 */
#include "win32/folder_security.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace qm::win32 {

namespace {

// Owner administrators; a protected list: administrators and the system may do
// anything, users may read, list and enter. Children inherit it.
constexpr const char* kAdminOnly = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

// Rights that let a holder change content, delete, or rewrite rights or owner; an allow entry
// carrying any of them for another account fails the check.
constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                GENERIC_ALL;

// Owns a descriptor converted from descriptor text and frees it with LocalFree; get returns null
// when conversion failed, and callers then return GetLastError.
class Descriptor {
 public:
  explicit Descriptor(const char* sddl) {
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd_, nullptr)) sd_ = nullptr;
  }
  ~Descriptor() {
    if (sd_) ::LocalFree(sd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  PSECURITY_DESCRIPTOR get() const { return sd_; }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;
};

// A null SID is never counted as well known.
bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return sid && ::IsWellKnownSid(sid, type); }

bool Trusted(PSID sid) {
  return IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid);
}

}  // namespace

unsigned long CreateAdminOnlyFolder(const std::string& path) {
  Descriptor sd(kAdminOnly);
  if (!sd.get()) return ::GetLastError();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, sd.get(), FALSE};
  if (::CreateDirectoryA(path.c_str(), &attributes)) return 0;
  DWORD error = ::GetLastError();
  // Not allowed to name administrators as owner: the rights alone still hold.
  if (error != ERROR_INVALID_OWNER) return error;
  // The second try uses inherited rights, and the administrators-only list is then applied to the
  // existing folder.
  if (!::CreateDirectoryA(path.c_str(), nullptr)) return ::GetLastError();
  return SecureFolder(path);
}

unsigned long SecureFolder(const std::string& path) {
  Descriptor sd(kAdminOnly);
  if (!sd.get()) return ::GetLastError();
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  ::GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted);
  ::GetSecurityDescriptorOwner(sd.get(), &owner, &defaulted);
  std::string name = path;
  DWORD error = ::SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT,
                                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION |
                                            OWNER_SECURITY_INFORMATION,
                                        owner, nullptr, dacl, nullptr);
  // Without the right to assign administrators as owner, the protected list is still set and the
  // current owner stays.
  if (error == ERROR_INVALID_OWNER || error == ERROR_PRIVILEGE_NOT_HELD)
    error = ::SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr);
  return error;
}

bool DescriptorIsAdminOnly(PSECURITY_DESCRIPTOR sd) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!sd || !::GetSecurityDescriptorOwner(sd, &owner, &defaulted) ||
      !::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
    return false;
  // No list at all lets everyone do anything.
  if (!present || !dacl || !Trusted(owner)) return false;
  // Every allow entry that applies to the folder itself is checked; deny and other entry types are
  // skipped.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return false;
    auto* header = static_cast<ACE_HEADER*>(ace);
    // Entries only for what is created inside apply to the folder's children.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // The SID starts at SidStart inside the entry. Example: an entry allowing FILE_WRITE_DATA to
    // Everyone fails the check; the same entry for the system passes.
    if ((allowed->Mask & kChangeRights) && !Trusted(reinterpret_cast<PSID>(&allowed->SidStart))) return false;
  }
  return true;
}

bool FolderIsAdminOnly(const std::string& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::string name = path;
  // Only the owner and access list are requested; on any error the folder is reported as not
  // admin-only.
  if (::GetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  bool adminOnly = DescriptorIsAdminOnly(sd);
  ::LocalFree(sd);
  return adminOnly;
}

}  // namespace qm::win32
