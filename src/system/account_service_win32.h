// Accounts and groups through the network-management functions and the account
// look-ups of the system.
#pragma once

#include "system/accounts.h"

namespace qm {

class Win32AccountService : public AccountService {
 public:
  uint32_t AddUser(const std::string& server, const NewUser& user) override;
  uint32_t DeleteUser(const std::string& server, const std::string& name) override;
  uint32_t AddGroup(const std::string& server, const std::string& name, const std::string& comment) override;
  uint32_t DeleteGroup(const std::string& server, const std::string& name) override;
  uint32_t AddGroupMember(const std::string& server, const std::string& group, const SidBytes& member) override;
  std::optional<std::string> LocalAccountName(std::string_view sid) override;
  std::optional<SidBytes> AccountSid(const std::string& server, const std::string& name) override;
};

// The identifier of an account name on a server (empty: the local computer), by
// the system's look-up; nothing when unknown.
std::optional<SidBytes> LookUpAccountSid(const std::string& server, const std::string& name);

}  // namespace qm
