// Access rights of files, shares, registry keys, services and printers ("Set Access
// Control"): which object a script names, which trustees it means, what each access
// level grants, and the order in which the list is changed and written. The system's
// security calls come in through a SecurityService.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "system/access_list.h"

namespace qm {

// The Windows object types of the objects a script can secure.
enum class SecurityObjectKind : int {
  File = 1,         // SE_FILE_OBJECT: a path
  Service = 2,      // SE_SERVICE: a service name
  Printer = 3,      // SE_PRINTER: a printer name
  RegistryKey = 4,  // SE_REGISTRY_KEY: root and key path
  Share = 5,        // SE_LMSHARE: a share name
};

// The name the system's security calls take for a registry key: the root written
// in any of its usual forms (with or without "HKEY_") becomes MACHINE, USERS,
// CURRENT_USER, CONFIG or CLASSES_ROOT; any other root is upper-cased.
std::string RegistryObjectName(std::string_view key);

// Who a grant is for.
struct Trustee {
  enum class Kind { Sid, CurrentUser, AccountName } kind = Kind::Sid;
  std::string text;  // the identifier's text, or the account name
  bool operator==(const Trustee&) const = default;
};
// An account text of the form "S-1-..." that reads as an identifier is one; any
// other text is an account name to look up.
Trustee AccountTrustee(std::string_view account);
// Everyone, Authenticated Users and the current user; on the 95 family, which has
// no identifiers, Everyone and Authenticated Users are the account "*".
Trustee EveryoneTrustee(bool nt);
Trustee AuthenticatedUsersTrustee(bool nt);
Trustee CurrentUserTrustee();

// What access level 0 (read and execute) or 1 (full access) grants on an object.
std::vector<AccessGrant> LevelGrants(int level, bool printer, bool nt);

// The system's side: reading and writing an object's list, and trustees.
class SecurityService {
 public:
  virtual ~SecurityService() = default;
  virtual bool IsNt() = 0;
  // The object's discretionary list; nothing when the object cannot be opened.
  virtual std::optional<AccessList> ReadList(SecurityObjectKind kind, const std::string& name) = 0;
  virtual bool WriteList(SecurityObjectKind kind, const std::string& name, const AccessList& list) = 0;
  // The trustee's identifier; nothing when it cannot be resolved.
  virtual std::optional<SidBytes> Resolve(const Trustee& trustee) = 0;
};

// An object opened for a change of its list. Changes stay in memory until Write.
class SecuredObject {
 public:
  // Nothing when the object cannot be opened.
  static std::optional<SecuredObject> Open(SecurityService& service, SecurityObjectKind kind, std::string name);

  SecurityObjectKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  AccessList& List() { return list_; }
  // Removes the trustee's entries and adds the level's; false when the trustee
  // cannot be resolved (the list is then left as it was).
  bool GrantLevel(const Trustee& trustee, int level, bool printerMasks);
  bool Write();

 private:
  SecuredObject(SecurityService& service, SecurityObjectKind kind, std::string name, AccessList list)
      : service_(&service), kind_(kind), name_(std::move(name)), list_(std::move(list)) {}
  SecurityService* service_;
  SecurityObjectKind kind_;
  std::string name_;
  AccessList list_;
};

// Registers "Set Access Control" over the given service (the Windows build passes
// the system's).
void RegisterAccessControlCommand(CommandTable& table, SecurityService& service);

}  // namespace qm
