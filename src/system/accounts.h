// Local user accounts and groups ("Create User", "Delete User", "Create Group",
// "Delete Group"): the new user's record, the group list a script gives, and the
// built-in groups named in English that are found by identifier whatever the
// system's language. The network-management calls come in through an
// AccountService.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "script/secret_text.h"
#include "system/security_identifier.h"

namespace qm {

// USER_INFO_2 flags and privilege of a new account.
inline constexpr uint32_t kUfScript = 0x0001;
inline constexpr uint32_t kUfAccountDisable = 0x0002;
inline constexpr uint32_t kUfPasswdCantChange = 0x0040;
inline constexpr uint32_t kUfDontExpirePasswd = 0x10000;
inline constexpr uint32_t kUserPrivUser = 1;

uint32_t NewUserFlags(bool cannotChangePassword, bool passwordNeverExpires, bool disabled);

// A new account. The password is a secret: whoever holds a copy wipes it.
struct NewUser {
  ~NewUser() { WipeSecret(password); }
  std::string name;
  std::string fullName;
  std::string comment;
  std::string password;
  uint32_t flags = kUfScript;
  uint32_t privilege = kUserPrivUser;
};

// The group names of a "Create User" group list: the list is comma text, and each of
// its items is read as comma text again, of which the first element is the name (so a
// name with blanks needs quoting at both levels).
std::vector<std::string> GroupNames(std::string_view list);

// The identifier of a built-in group given by its English name (any letter case);
// nothing for other names.
std::optional<std::string_view> WellKnownGroupSid(std::string_view englishName);

// The system's side. Results are Win32 error codes (0 on success); the commands do
// not look at them.
class AccountService {
 public:
  virtual ~AccountService() = default;
  virtual uint32_t AddUser(const std::string& server, const NewUser& user) = 0;
  virtual uint32_t DeleteUser(const std::string& server, const std::string& name) = 0;
  virtual uint32_t AddGroup(const std::string& server, const std::string& name, const std::string& comment) = 0;
  virtual uint32_t DeleteGroup(const std::string& server, const std::string& name) = 0;
  virtual uint32_t AddGroupMember(const std::string& server, const std::string& group, const SidBytes& member) = 0;
  // The local computer's name for an identifier given as text; nothing when unknown.
  virtual std::optional<std::string> LocalAccountName(std::string_view sid) = 0;
  // The identifier of an account on a server; nothing when unknown.
  virtual std::optional<SidBytes> AccountSid(const std::string& server, const std::string& name) = 0;
};

void RegisterAccountCommands(CommandTable& table, AccountService& service);

}  // namespace qm
