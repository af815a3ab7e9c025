/*
 * Tests how new-user flags are computed, how group lists are parsed, how English built-in group
 * names are looked up, and the account commands run against FakeAccounts. The command tests seed
 * the fake's identifiers, its localized group names and its resource texts, run a script, and then
 * compare the recorded new users, group memberships and call strings. One test also checks that a
 * password never appears in the trace file.
 */
#include "system/accounts.h"

#include <gtest/gtest.h>

#include "script/trace_log.h"
#include "system_command_test_support.h"

namespace qm {
namespace {

using testing::FakeAccounts;

// Every row fits a base of 0x1 with 0x40, 0x10000 and 0x2 added for the three options in turn; for
// example, all three give 0x10043.
TEST(AccountsTest, NewUserFlags) {
  struct Case {
    bool cannotChange, neverExpires, disabled;
    uint32_t flags;
  } cases[] = {
      {false, false, false, 0x1},
      {true, false, false, 0x41},
      {false, true, false, 0x10001},
      {false, false, true, 0x3},
      {true, true, true, 0x10043},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NewUserFlags(c.cannotChange, c.neverExpires, c.disabled), c.flags)
        << c.cannotChange << c.neverExpires << c.disabled;
}

// Each item of the outer comma text is read as comma text once more and only its first item is
// kept. A quoted "Remote Desktop Users" is unquoted by the outer pass and then cut at the blank by
// the inner one, so it needs tripled quotes to survive whole.
TEST(AccountsTest, GroupListIsCommaTextOfCommaText) {
  struct Case {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"Users,Guests", {"Users", "Guests"}},
      {"", {}},
      // Quoted once, the inner reading splits at the blank.
      {"\"Remote Desktop Users\"", {"Remote"}},
      {"\"\"\"Remote Desktop Users\"\"\",Users", {"Remote Desktop Users", "Users"}},
      // A blank separates items at the outer level too.
      {"Power Users", {"Power", "Users"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupNames(c.list), c.names) << c.list;
}

// Only the English names match, in any case. Localized names, near-misses and the empty string
// find nothing.
TEST(AccountsTest, WellKnownGroupsByEnglishNameInAnyCase) {
  struct Case {
    const char* name;
    const char* sid;  // nullptr: not a built-in group
  } cases[] = {
      {"Administrators", "S-1-5-32-544"},       {"administrators", "S-1-5-32-544"},
      {"BACKUP OPERATORS", "S-1-5-32-551"},     {"Cryptographic Operators", "S-1-5-32-569"},
      {"Distributed COM Users", "S-1-5-32-562"}, {"Event Log Readers", "S-1-5-32-573"},
      {"Guests", "S-1-5-32-546"},               {"Network Configuration Operators", "S-1-5-32-556"},
      {"Performance Log Users", "S-1-5-32-559"}, {"Performance Monitor Users", "S-1-5-32-558"},
      {"Power Users", "S-1-5-32-547"},          {"Remote Desktop Users", "S-1-5-32-555"},
      {"Replicator", "S-1-5-32-552"},           {"users", "S-1-5-32-545"},
      {"Administratoren", nullptr},             {"Replicators", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> sid = WellKnownGroupSid(c.name);
    if (c.sid) {
      ASSERT_TRUE(sid) << c.name;
      EXPECT_EQ(*sid, c.sid) << c.name;
    } else {
      EXPECT_FALSE(sid) << c.name;
    }
  }
}

class AccountCommandsTest : public testing::SystemCommandTest {};

// "TRUE" and "-1" both count as true while "false" does not. Built-in groups are mapped to their
// identifiers and then to the fake's local names, and the user's identifier is looked up from its
// name for each membership.
TEST_F(AccountCommandsTest, CreateUserFillsTheRecordAndJoinsGroupsByLocalName) {
  // A German system: the built-in groups have German names.
  accounts.localNames = {{"S-1-5-32-544", "Administratoren"}, {"S-1-5-32-545", "Benutzer"}};
  accounts.sids["svc"] = *ParseSid("S-1-5-21-9-9-9-1001");
  services.texts = {{1, "Dienstkonto"}};
  RunScript({
      {"Set Variable", {"PW", "s3cret"}},
      {"Create User", {"svc", "Service", "Runs $TITLE$", "$PW$", "TRUE", "-1", "false", "SRV1",
                       "administrators,Users,Operators"}},
  });
  ASSERT_EQ(accounts.added.size(), 1u);
  const NewUser& user = accounts.added[0];
  EXPECT_EQ(user.name, "svc");
  // The full name comes out as the fake's text 1 rather than the written "Service".
  EXPECT_EQ(user.fullName, "Dienstkonto");
  EXPECT_EQ(user.comment, "Runs Demo");
  EXPECT_EQ(user.password, "s3cret");
  EXPECT_EQ(user.flags, kUfScript | kUfPasswdCantChange | kUfDontExpirePasswd);
  EXPECT_EQ(user.privilege, kUserPrivUser);
  EXPECT_EQ(accounts.calls.front(), "AddUser SRV1 svc");
  SidBytes sid = *ParseSid("S-1-5-21-9-9-9-1001");
  // A group that is not built in is used as written.
  std::vector<FakeAccounts::Member> expected{
      {"SRV1", "Administratoren", sid}, {"SRV1", "Benutzer", sid}, {"SRV1", "Operators", sid}};
  EXPECT_EQ(accounts.members, expected);
}

// AddUser is still called for all three users, including the one with an empty name. Only svc,
// whose identifier is known, joins a group, and with no server given the membership records an
// empty server.
TEST_F(AccountCommandsTest, CreateUserSkipsGroupsItCannotResolve) {
  accounts.sids["svc"] = *ParseSid("S-1-5-21-1-1-1-1");
  // No local name for Guests; the empty item and the unknown user are skipped too.
  RunScript({
      {"Create User", {"svc", "", "", "", "FALSE", "FALSE", "FALSE", "", "Guests,\"\",Staff"}},
      {"Create User", {"ghost", "", "", "", "FALSE", "FALSE", "FALSE", "", "Staff"}},
      {"Create User", {"", "", "", "", "FALSE", "FALSE", "FALSE", "", "Staff"}},
  });
  ASSERT_EQ(accounts.members.size(), 1u);
  EXPECT_EQ(accounts.members[0].group, "Staff");
  EXPECT_EQ(accounts.members[0].server, "");
  EXPECT_EQ(accounts.added.size(), 3u);
}

TEST_F(AccountCommandsTest, AnExistingAccountStillJoinsTheListedGroups) {
  accounts.sids["admin2"] = *ParseSid("S-1-5-21-5-5-5-500");
  accounts.localNames = {{"S-1-5-32-544", "Administrators"}};
  RunScript({{"Create User", {"admin2", "", "", "pw", "FALSE", "FALSE", "FALSE", "", "Administrators"}}});
  ASSERT_EQ(accounts.members.size(), 1u);
  EXPECT_EQ(accounts.members[0].group, "Administrators");
}

// Tracing is switched off before the file is read back. Taking every second byte narrows the
// UTF-16LE text so it can be searched for the marker and for the password.
TEST_F(AccountCommandsTest, ThePasswordNeverReachesTheTrace) {
  std::string trace = ::testing::TempDir() + "accounts-trace.txt";
  Trace().SetFile(trace);
  RunScript({
      {"Set Variable", {"PW", "Tr4ce-Me-Not"}},
      {"Create User", {"svc", "", "", "$PW$", "FALSE", "FALSE", "FALSE", "", "Users"}},
  });
  Trace().SetFile("");
  ASSERT_EQ(accounts.added.size(), 1u);
  FILE* f = fopen(trace.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string bytes;
  for (int c; (c = fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  fclose(f);
  std::string narrow;
  for (size_t i = 0; i < bytes.size(); i += 2) narrow += bytes[i];  // UTF-16LE of ANSI text
  EXPECT_NE(narrow.find("<kuvo>"), std::string::npos) << "the run was traced";
  EXPECT_EQ(narrow.find("Tr4ce-Me-Not"), std::string::npos);
}

TEST_F(AccountCommandsTest, GroupsAndDeletions) {
  services.texts = {{1, "Gruppe"}};
  RunScript({
      {"Create Group", {"Staff", "Group", "SRV2"}},
      {"Delete Group", {"Staff", "SRV2"}},
      {"Delete User", {"svc", ""}},
  });
  // The empty server of Delete User leaves two blanks in its call string, and the comment "Group"
  // is replaced by the fake's text 1.
  std::vector<std::string> expected{"AddGroup SRV2 Staff Gruppe", "DeleteGroup SRV2 Staff", "DeleteUser  svc"};
  EXPECT_EQ(accounts.calls, expected);
}

}  // namespace
}  // namespace qm
