/*
 * Registers the four account commands and turns each command's arguments into AccountService
 * calls. Arguments are read by position through a CommandContext, some expanded and some
 * translated by text number, and the service's results are discarded. For "Create User" the group
 * list is split by GroupNames. An English built-in group name is swapped for the local name of its
 * fixed identifier, and then the account, looked up by name, is added to each group.
 */
#include "system/accounts.h"

#include "commands/ansi_case.h"
#include "commands/command_context.h"
#include "script/comma_text.h"

namespace qm {

namespace {

struct WellKnownGroup {
  std::string_view name;
  std::string_view sid;
};
// Names under S-1-5-32 are the fixed local built-in group identifiers, so a look-up by identifier
// finds the group whatever it is called locally.
constexpr WellKnownGroup kWellKnownGroups[] = {
    {"Administrators", "S-1-5-32-544"},
    {"Backup Operators", "S-1-5-32-551"},
    {"Cryptographic Operators", "S-1-5-32-569"},
    {"Distributed COM Users", "S-1-5-32-562"},
    {"Event Log Readers", "S-1-5-32-573"},
    {"Guests", "S-1-5-32-546"},
    {"Network Configuration Operators", "S-1-5-32-556"},
    {"Performance Log Users", "S-1-5-32-559"},
    {"Performance Monitor Users", "S-1-5-32-558"},
    {"Power Users", "S-1-5-32-547"},
    {"Remote Desktop Users", "S-1-5-32-555"},
    {"Replicator", "S-1-5-32-552"},
    {"Users", "S-1-5-32-545"},
};

// Translation numbers of the commands' texts.
constexpr int kFullNameText = 1;
constexpr int kDescriptionText = 2;
constexpr int kGroupsText = 3;
// "Create Group" numbers its texts on its own, so its description is text 1 there.
constexpr int kGroupDescriptionText = 1;

// A group of the list as the server knows it: a built-in group by its local name.
std::optional<std::string> LocalGroupName(AccountService& service, const std::string& group) {
  // Names not in the table pass through unchanged; a known one becomes the name returned by
  // LocalAccountName, or nothing when that fails, and the caller skips it.
  std::optional<std::string_view> sid = WellKnownGroupSid(group);
  if (!sid) return group;
  return service.LocalAccountName(*sid);
}

void CreateUser(Interpreter& in, AccountService& service) {
  CommandContext ctx(in);
  NewUser user;
  user.name = ctx.Expanded(1);
  user.fullName = ctx.Translated(2, kFullNameText);
  user.comment = ctx.Translated(3, kDescriptionText);
  user.password = ctx.Expanded(4);
  // Arguments 5 to 7 follow NewUserFlags' order: cannot change password, password never expires,
  // disabled.
  user.flags = NewUserFlags(ctx.Bool(5), ctx.Bool(6), ctx.Bool(7));
  std::string server = ctx.Expanded(8);
  std::vector<std::string> groups = GroupNames(ctx.Translated(9, kGroupsText));

  // An account that exists already (or cannot be made) still joins the groups.
  service.AddUser(server, user);

  for (const std::string& listed : groups) {
    std::optional<std::string> group = LocalGroupName(service, listed);
    // An empty user name skips every group, and a group that resolves to nothing or to an empty
    // name is skipped alone.
    if (!group || group->empty() || user.name.empty()) continue;
    // Looked up on the command's server after AddUser, so a just-created account is found; a
    // failed look-up skips only this group.
    std::optional<SidBytes> member = service.AccountSid(server, user.name);
    if (!member) continue;
    service.AddGroupMember(server, *group, *member);
  }
}

void DeleteUser(Interpreter& in, AccountService& service) {
  CommandContext ctx(in);
  // Argument 2 is the server and 1 the name, the reverse of the service's parameter order.
  service.DeleteUser(ctx.Expanded(2), ctx.Expanded(1));
}

void CreateGroup(Interpreter& in, AccountService& service) {
  CommandContext ctx(in);
  // Server is argument 3, name 1, description 2.
  service.AddGroup(ctx.Expanded(3), ctx.Expanded(1), ctx.Translated(2, kGroupDescriptionText));
}

void DeleteGroup(Interpreter& in, AccountService& service) {
  CommandContext ctx(in);
  service.DeleteGroup(ctx.Expanded(2), ctx.Expanded(1));
}

}  // namespace

// kUfScript is always set; for example (true, false, true) gives 0x0001 | 0x0040 | 0x0002 = 0x43.
uint32_t NewUserFlags(bool cannotChangePassword, bool passwordNeverExpires, bool disabled) {
  uint32_t flags = kUfScript;
  if (cannotChangePassword) flags |= kUfPasswdCantChange;
  if (passwordNeverExpires) flags |= kUfDontExpirePasswd;
  if (disabled) flags |= kUfAccountDisable;
  return flags;
}

// An item that reads as no elements still adds an empty name in its place, which CreateUser then
// skips.
std::vector<std::string> GroupNames(std::string_view list) {
  std::vector<std::string> names;
  for (const std::string& item : FromCommaText(list)) {
    std::vector<std::string> inner = FromCommaText(item);
    names.push_back(inner.empty() ? std::string() : inner.front());
  }
  return names;
}

// Both sides are upper-cased with ToUpperAnsi, so "administrators" finds S-1-5-32-544; the table's
// 13 rows are scanned in order.
std::optional<std::string_view> WellKnownGroupSid(std::string_view englishName) {
  std::string wanted = ToUpperAnsi(englishName);
  for (const WellKnownGroup& group : kWellKnownGroups)
    if (ToUpperAnsi(group.name) == wanted) return group.sid;
  return std::nullopt;
}

void RegisterAccountCommands(CommandTable& table, AccountService& service) {
  // The commands keep only this pointer, so the service must outlive the table's use of them.
  AccountService* s = &service;
  table.Add("Create User", [s](Interpreter& in) { CreateUser(in, *s); });
  table.Add("Delete User", [s](Interpreter& in) { DeleteUser(in, *s); });
  table.Add("Create Group", [s](Interpreter& in) { CreateGroup(in, *s); });
  table.Add("Delete Group", [s](Interpreter& in) { DeleteGroup(in, *s); });
}

}  // namespace qm
