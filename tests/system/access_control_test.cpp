/*
 * Tests the conversion of security identifiers between text and bytes, the building and reading of
 * access entries, edits to access lists, the mapping of registry key names, the choice of trustees
 * and grants per level, and the "Set Access Control" command. The command tests share the fake
 * security layer of SystemCommandTest. SetUp seeds one file object's list, the script runs, and
 * the tests then check the stored list, the recorded opens and the recorded writes. A list can be
 * absent, or present and empty, and the reset and remove tests rely on that difference.
 */
#include "system/access_control.h"

#include <gtest/gtest.h>

#include "system_command_test_support.h"

namespace qm {
namespace {

// Shorthand that takes the parsed bytes without checking the optional, so callers pass only
// identifiers they expect to parse.
SidBytes Sid(const char* text) { return *ParseSid(text); }

// The cases set the accepted limits: revision 1 with an uppercase "S", an authority of at most
// 255, each sub-authority within 32 bits, at most eight sub-authorities, and no empty or signed
// parts.
TEST(SecurityIdentifierTest, TextAndBytes) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"S-1-1-0", true},
      {"S-1-5-32-544", true},
      {"S-1-5-21-1004336348-1177238915-682003330-512", true},
      {"S-1-5", true},
      {"S-1-255-1", true},
      {"S-1-5-1-2-3-4-5-6-7-8", true},
      {"S-1-5-1-2-3-4-5-6-7-8-9", false},  // nine sub-authorities
      {"S-1-256-1", false},                // authority too large
      {"S-1-5-4294967296", false},         // does not fit 32 bits
      {"S-1-5-", false},
      {"S-1--5", false},
      {"S-1-5-x", false},
      {"S-2-5-32", false},
      {"s-1-5-32", false},
      {"Administrators", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::optional<SidBytes> sid = ParseSid(c.text);
    EXPECT_EQ(sid.has_value(), c.valid) << c.text;
    // A valid text must come back unchanged from SidText, so the formatting undoes the parsing
    // exactly for these inputs.
    if (sid) {
      EXPECT_EQ(SidText(*sid), c.text);
    }
  }
  EXPECT_EQ(Sid("S-1-5-32-544"), (SidBytes{1, 2, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x20, 2, 0, 0}));
  // SidText reports bytes that end before their declared sub-authorities with an empty string, not
  // a partial identifier.
  EXPECT_EQ(SidText({1, 2, 0, 0, 0, 0, 0, 5, 0x20}), "") << "cut short";
}

// AllowedAce packs an identifier and a {mask, flags} grant into one entry, and ReadAce must return
// the same type, flags, mask and identifier.
TEST(AccessListTest, EntryBytesRoundTrip) {
  AceBytes entry = AllowedAce(Sid("S-1-1-0"), {0x001F01FF, 3});
  EXPECT_EQ(entry, (AceBytes{0, 3, 20, 0, 0xFF, 0x01, 0x1F, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  AceFields fields = ReadAce(entry);
  EXPECT_EQ(fields.type, kAccessAllowedAce);
  EXPECT_EQ(fields.flags, 3);
  EXPECT_EQ(fields.mask, 0x001F01FFu);
  EXPECT_EQ(fields.sid, Sid("S-1-1-0"));

  // An object entry: flags word, one GUID, then the identifier.
  AceBytes object{5, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0};
  object.insert(object.end(), 16, 0xAB);
  SidBytes users = Sid("S-1-5-32-545");
  object.insert(object.end(), users.begin(), users.end());
  // The size byte is written last so that it covers the whole entry: 12 header bytes, 16 GUID
  // bytes and a 16-byte identifier (the same length as the S-1-5-32-544 bytes above) give 44.
  object[2] = static_cast<uint8_t>(object.size());
  // ReadAce must step past the object header and the GUID to find the identifier.
  EXPECT_EQ(ReadAce(object).sid, users);
  // These four bytes declare a size of 8 that the data does not reach, so no identifier is read.
  EXPECT_TRUE(ReadAce({0, 0, 8, 0}).sid.empty()) << "too short";
}

// Grant removes every entry whose identifier matches the trustee, whatever its type, and then
// inserts one entry per grant. Here users, denied Everyone and allowed Everyone become users
// followed by the new Everyone entry.
TEST(AccessListTest, GrantRemovesTheTrusteesEntriesFirst) {
  SidBytes everyone = Sid("S-1-1-0"), users = Sid("S-1-5-32-545");
  AceBytes denied = AllowedAce(everyone, {0x10000, 0});
  denied[0] = 1;  // an access-denied entry for the same trustee goes too
  AccessList list{true, 2, {AllowedAce(users, {0x1200A9, 3}), denied, AllowedAce(everyone, {0x1200A9, 3})}};
  Grant(list, everyone, {{0x1F01FF, 3}});
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(ReadAce(list.entries[0]).sid, users);
  EXPECT_EQ(ReadAce(list.entries[1]).mask, 0x1F01FFu);

  // New entries go after the list's own and before the inherited ones.
  AceBytes inherited = AllowedAce(users, {0x1200A9, kInheritedAce | 3});
  AccessList mixed{true, 2, {AllowedAce(users, {1, 0}), inherited}};
  // The two grants keep their given order. The result is the own users entry, then mask
  // 0x000F000C, then mask 0x000F0010, then the unchanged inherited entry.
  Grant(mixed, everyone, {{0x000F000C, 0}, {0x000F0010, 9}});
  ASSERT_EQ(mixed.entries.size(), 4u);
  EXPECT_EQ(ReadAce(mixed.entries[1]).mask, 0x000F000Cu);
  EXPECT_EQ(ReadAce(mixed.entries[2]).mask, 0x000F0010u);
  EXPECT_EQ(mixed.entries[3], inherited);

  AccessList none;  // a null list gains one when a trustee is granted
  Grant(none, users, {{0x1200A9, 3}});
  EXPECT_TRUE(none.present);
  EXPECT_EQ(none.entries.size(), 1u);
}

// MakePresent keeps the entries of a list that is already present. MakeAbsent clears both the flag
// and the entries. ClearList empties the entries but leaves the list present.
TEST(AccessListTest, PresentAbsentClear) {
  AccessList list{true, 2, {AllowedAce(Sid("S-1-1-0"), {1, 0})}};
  MakePresent(list);
  EXPECT_EQ(list.entries.size(), 1u) << "a present list is kept";
  MakeAbsent(list);
  EXPECT_FALSE(list.present);
  EXPECT_TRUE(list.entries.empty());
  MakePresent(list);
  EXPECT_TRUE(list.present);
  list.entries.push_back(AllowedAce(Sid("S-1-1-0"), {1, 0}));
  ClearList(list);
  EXPECT_TRUE(list.present);
  EXPECT_TRUE(list.entries.empty());
}

// Hive prefixes match in any case and in long, short or alias form, and the rest of the path is
// kept verbatim. A bare "HKLM" with no path gives just "MACHINE".
TEST(AccessControlTest, RegistryNames) {
  struct Case {
    const char* key;
    const char* name;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme", "MACHINE\\SOFTWARE\\Acme"},
      {"HKLM\\SOFTWARE\\Acme", "MACHINE\\SOFTWARE\\Acme"},
      {"hkey_hklm\\x", "MACHINE\\x"},
      {"machine\\x", "MACHINE\\x"},
      {"HKU\\.DEFAULT", "USERS\\.DEFAULT"},
      {"HKEY_USERS\\S-1-5-18", "USERS\\S-1-5-18"},
      {"HKEY_CURRENT_USER\\Software", "CURRENT_USER\\Software"},
      {"hkcu\\Software", "CURRENT_USER\\Software"},
      {"User\\Software", "CURRENT_USER\\Software"},
      {"HKEY_CURRENT_CONFIG\\System", "CONFIG\\System"},
      {"HKCC\\System", "CONFIG\\System"},
      {"HKEY_CLASSES_ROOT\\.txt", "CLASSES_ROOT\\.txt"},
      {"HKCR\\.txt", "CLASSES_ROOT\\.txt"},
      {"Classes\\.txt", "CLASSES_ROOT\\.txt"},
      {"hkey_performance_data\\x", "PERFORMANCE_DATA\\x"},
      {"HKLM", "MACHINE"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryObjectName(c.key), c.name) << c.key;
}

// With true, the two fixed trustees are given by identifier. With false, both fall back to the
// account name "*". AccountTrustee uses an identifier only when the text parses, so "S-1-300-1",
// whose authority is above 255, stays a name.
TEST(AccessControlTest, Trustees) {
  EXPECT_EQ(EveryoneTrustee(true), (Trustee{Trustee::Kind::Sid, "S-1-1-0"}));
  EXPECT_EQ(AuthenticatedUsersTrustee(true), (Trustee{Trustee::Kind::Sid, "S-1-5-11"}));
  EXPECT_EQ(EveryoneTrustee(false), (Trustee{Trustee::Kind::AccountName, "*"}));
  EXPECT_EQ(AuthenticatedUsersTrustee(false), (Trustee{Trustee::Kind::AccountName, "*"}));
  EXPECT_EQ(AccountTrustee("S-1-5-32-545"), (Trustee{Trustee::Kind::Sid, "S-1-5-32-545"}));
  EXPECT_EQ(AccountTrustee("S-1-300-1"), (Trustee{Trustee::Kind::AccountName, "S-1-300-1"}));
  EXPECT_EQ(AccountTrustee("ACME\\svc"), (Trustee{Trustee::Kind::AccountName, "ACME\\svc"}));
}

// Printer level 1 on NT is the only case that yields two grants. Without NT, both printer levels
// give the same single grant.
TEST(AccessControlTest, LevelMasks) {
  struct Case {
    int level;
    bool printer, nt;
    std::vector<AccessGrant> grants;
  } cases[] = {
      {0, false, true, {{0x001200A9, 3}}},
      {1, false, true, {{0x001F01FF, 3}}},
      {0, true, true, {{0x00020008, 0}}},
      {1, true, true, {{0x000F000C, 0}, {0x000F0010, 9}}},
      {0, false, false, {{0x81, 3}}},
      {1, false, false, {{0xB7, 3}}},
      {0, true, false, {{0xB7, 0}}},
      {1, true, false, {{0xB7, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelGrants(c.level, c.printer, c.nt), c.grants) << c.level << c.printer << c.nt;
}

// "Set Access Control" parameters: 1 object, 2-5 trustees, 6 account, 7/8 levels,
// 9 grant, 10 reset, 11 remove, 12-16 kinds.
std::vector<std::string> Params(const char* object, std::initializer_list<size_t> trueFlags,
                                const char* account = "") {
  // Every parameter starts as "FALSE" so that only the listed flags are true. The flags are
  // numbered from 1 as in the comment above, hence k - 1, and the account sits at index 5.
  std::vector<std::string> p(16, "FALSE");
  p[0] = object;
  p[5] = account;
  for (size_t k : trueFlags) p[k - 1] = "TRUE";
  return p;
}

class SetAccessControlTest : public testing::SystemCommandTest {
 protected:
  void SetUp() override {
    security.objects[{SecurityObjectKind::File, "C:\\App\\Data"}] =
        AccessList{true, 2, {AllowedAce(Sid("S-1-5-32-545"), {0x1200A9, 3}), AllowedAce(Sid("S-1-1-0"), {0x1200A9, 3})}};
  }
  const AccessList& File() { return security.objects[{SecurityObjectKind::File, "C:\\App\\Data"}]; }
};

// "$APP$Data" expands with its doubled backslashes folded to C:\App\Data. Both levels grant
// Everyone, and the later grant replaces the earlier one, so Everyone ends with the level 1 mask
// from LevelMasks while the users entry stays first.
TEST_F(SetAccessControlTest, BothLevelsLeaveFullAccessForEveryone) {
  RunScript({
      {"Set Variable", {"APP", "C:\\\\App\\\\"}},
      {"Set Access Control", Params("$APP$Data", {2, 7, 8, 9, 12})},
  });
  ASSERT_EQ(File().entries.size(), 2u);
  EXPECT_EQ(ReadAce(File().entries[0]).sid, Sid("S-1-5-32-545"));
  AceFields everyone = ReadAce(File().entries[1]);
  EXPECT_EQ(everyone.sid, Sid("S-1-1-0"));
  EXPECT_EQ(everyone.mask, 0x001F01FFu);
  EXPECT_EQ(everyone.flags, kObjectInheritAce | kContainerInheritAce);
  EXPECT_EQ(security.writes.size(), 2u) << "a write after each level";
}

// Trustees are granted in parameter order, each appended after the list's own entries. Everyone is
// removed and added back, so it stays second behind users, and the named account "svc" comes last.
TEST_F(SetAccessControlTest, EachTrusteeInOrder) {
  security.accounts["svc"] = Sid("S-1-5-21-7-7-7-1001");
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {2, 3, 4, 5, 7, 9, 12}, "svc")}});
  std::vector<std::string> sids;
  for (const AceBytes& entry : File().entries) sids.push_back(SidText(ReadAce(entry).sid));
  std::vector<std::string> expected{"S-1-5-32-545", "S-1-1-0", "S-1-5-21-1-2-3-1000", "S-1-5-11",
                                    "S-1-5-21-7-7-7-1001"};
  EXPECT_EQ(sids, expected);
  EXPECT_EQ(security.writes.size(), 8u) << "two writes per trustee";
}

// "nobody" is not in security.accounts, so the command changes no entry.
TEST_F(SetAccessControlTest, AnUnknownAccountLeavesTheListAsItWas) {
  AccessList before = File();
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {5, 8, 9, 12}, "nobody")}});
  EXPECT_EQ(File().entries, before.entries);
}

// Granting users first removes the seeded users entry. The list therefore becomes Everyone
// followed by users with the level 0 mask, and it still holds two entries.
TEST_F(SetAccessControlTest, AnAccountGivenAsIdentifier) {
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {5, 7, 9, 12}, "S-1-5-32-545")}});
  ASSERT_EQ(File().entries.size(), 2u);
  EXPECT_EQ(ReadAce(File().entries[1]).sid, Sid("S-1-5-32-545"));
  EXPECT_EQ(ReadAce(File().entries[1]).mask, 0x001200A9u);
}

// Kind flags 12 and 15 are both set and the later one decides. Only the service object is opened.
TEST_F(SetAccessControlTest, TheLastKindFlagChoosesTheObject) {
  security.objects[{SecurityObjectKind::Service, "C:\\App\\Data"}] = AccessList{true, 2, {}};
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {2, 8, 9, 12, 15})}});
  ASSERT_EQ(security.opened.size(), 1u);
  EXPECT_EQ(security.opened[0].first, SecurityObjectKind::Service);
  EXPECT_EQ(File().entries.size(), 2u) << "the file is untouched";
}

// The fixture is reused across the cases, so the recorded opens are cleared before each run. Each
// kind gets its object name in its own form: file paths have doubled backslashes folded, and
// registry keys go through RegistryObjectName.
TEST_F(SetAccessControlTest, ObjectNames) {
  struct Case {
    size_t flag;
    const char* written;
    SecurityObjectKind kind;
    const char* name;
  } cases[] = {
      {12, "C:\\\\App\\\\Data", SecurityObjectKind::File, "C:\\App\\Data"},
      {13, "AppShare", SecurityObjectKind::Share, "AppShare"},
      {14, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme", SecurityObjectKind::RegistryKey, "MACHINE\\SOFTWARE\\Acme"},
      {15, "AcmeService", SecurityObjectKind::Service, "AcmeService"},
      {16, "Office Laser", SecurityObjectKind::Printer, "Office Laser"},
  };
  for (const Case& c : cases) {
    security.opened.clear();
    RunScript({{"Set Access Control", Params(c.written, {2, 7, 9, c.flag})}});
    ASSERT_EQ(security.opened.size(), 1u) << c.written;
    EXPECT_EQ(security.opened[0], std::make_pair(c.kind, std::string(c.name)));
  }
}

// Printer level 1 writes both grants from LevelMasks in order, and the second keeps its own
// inheritance flags.
TEST_F(SetAccessControlTest, PrinterLevels) {
  security.objects[{SecurityObjectKind::Printer, "Laser"}] = AccessList{true, 2, {}};
  RunScript({{"Set Access Control", Params("Laser", {2, 8, 9, 16})}});
  const AccessList& printer = security.objects[{SecurityObjectKind::Printer, "Laser"}];
  ASSERT_EQ(printer.entries.size(), 2u);
  EXPECT_EQ(ReadAce(printer.entries[0]).mask, 0x000F000Cu);
  EXPECT_EQ(ReadAce(printer.entries[1]).mask, 0x000F0010u);
  EXPECT_EQ(ReadAce(printer.entries[1]).flags, kObjectInheritAce | kInheritOnlyAce);
}

// The write sequence shows the list made absent and then present again. The end state is present
// with no entries, so the reset's result stands over the removal.
TEST_F(SetAccessControlTest, ResetLeavesAnEmptyListAndWinsOverRemove) {
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {10, 11, 12})}});
  EXPECT_TRUE(File().present);
  EXPECT_TRUE(File().entries.empty());
  ASSERT_EQ(security.writes.size(), 4u);
  std::vector<bool> presence;
  for (const auto& w : security.writes) presence.push_back(w.list.present);
  EXPECT_EQ(presence, (std::vector<bool>{true, false, true, true}));
}

// The first write still carries both seeded entries, and the later write leaves the object with no
// list.
TEST_F(SetAccessControlTest, RemoveLeavesNoList) {
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {11, 12})}});
  EXPECT_FALSE(File().present);
  ASSERT_EQ(security.writes.size(), 2u);
  EXPECT_TRUE(security.writes[0].list.present);
  EXPECT_EQ(security.writes[0].list.entries.size(), 2u) << "the first write keeps the entries";
}

// With a grant set, the list ends present with the two entries the level 0 grant leaves.
TEST_F(SetAccessControlTest, GrantWinsOverResetAndRemove) {
  RunScript({{"Set Access Control", Params("C:\\App\\Data", {2, 7, 9, 10, 11, 12})}});
  EXPECT_TRUE(File().present);
  EXPECT_EQ(File().entries.size(), 2u);
}

// The first command has no kind flag, so nothing is opened. The second opens a path the fake does
// not hold, so one open is recorded and nothing is written.
TEST_F(SetAccessControlTest, NothingHappensWithoutAnObjectOrWhenItCannotBeOpened) {
  RunScript({
      {"Set Access Control", Params("C:\\App\\Data", {2, 7, 9})},
      {"Set Access Control", Params("C:\\Missing", {2, 7, 9, 12})},
  });
  EXPECT_EQ(security.opened.size(), 1u);
  EXPECT_TRUE(security.writes.empty());
}

// Parameter 8 is the level 1 flag given as a variable. It expands to "-1", which IsTrue accepts,
// so the level 1 mask appears.
TEST_F(SetAccessControlTest, FlagsArePathExpanded) {
  std::vector<std::string> p = Params("C:\\App\\Data", {2, 9, 12});
  p[7] = "$YES$";
  RunScript({{"Set Variable", {"YES", "-1"}}, {"Set Access Control", p}});
  EXPECT_EQ(ReadAce(File().entries.back()).mask, 0x001F01FFu);
}

}  // namespace
}  // namespace qm
