// System Restore over a recording restore-point interface: types, status names,
// the description field, the event types per platform, and the results stored.
#include "system/system_restore.h"

#include <gtest/gtest.h>

#include "family_runner.h"

namespace qm {
namespace {

// Stands in for the restore-point service. It appends every request and every removal in call
// order and returns a fixed answer, so the tests can inspect exactly what was sent. The present
// and nt fields switch the availability and platform branches.
class FakeRestore : public SystemRestoreApi {
 public:
  bool Present() override { return present; }
  bool NtPlatform() override { return nt; }
  RestorePointResult SetRestorePoint(const RestorePointRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  void RemoveRestorePoint(uint32_t sequence) override { removed.push_back(sequence); }

  bool present = true;
  bool nt = true;
  // The default answer is success with sequence 42. The Command test later sees 42 stored in a
  // variable and then removed.
  RestorePointResult answer{true, 0, 42};
  std::vector<RestorePointRequest> requests;
  std::vector<uint32_t> removed;
};

TEST(SystemRestoreTest, TypesAndStatusNames) {
  // Type codes 0 to 3 map to the listed values. Any other code, such as 9, falls back to 0.
  EXPECT_EQ(RestorePointType(0), 0u);
  EXPECT_EQ(RestorePointType(1), 12u);
  EXPECT_EQ(RestorePointType(2), 1u);
  EXPECT_EQ(RestorePointType(3), 10u);
  EXPECT_EQ(RestorePointType(9), 0u);
  struct Case {
    uint32_t status;
    const char* name;
  } names[] = {{10, "SAFEMODE"},  {13, "SEQUENCE"},  {80, "FILERENAME"},          {112, "DISKFULL"},
               {1058, "DISABLED"}, {1359, "INTERNAL"}, {1460, "TIMEOUT"},           {2147483647, "UNINSTALLED"},
               {5, "UNKNOWN"},    {0xFFFFFFFF, "UNKNOWN"}};
  // Status codes missing from the table, such as 5 and 0xFFFFFFFF, come back as "UNKNOWN".
  for (const Case& c : names) EXPECT_EQ(RestoreStatusName(c.status), c.name) << c.status;
}

TEST(SystemRestoreTest, DescriptionKeepsRoomForItsTerminator) {
  std::string longText(100, 'd');
  // Descriptions are cut to 63 characters, so a 64-byte field still has room for the terminator.
  // Text of exactly 63 characters passes through unchanged.
  EXPECT_EQ(RestoreDescription(longText).size(), 63u);
  EXPECT_EQ(RestoreDescription(std::string(63, 'e')), std::string(63, 'e'));
  EXPECT_EQ(RestoreDescription("short"), "short");
}

TEST(SystemRestoreTest, BeginResults) {
  struct Case {
    bool present;
    RestorePointResult answer;
    const char* result;
  } cases[] = {
      {true, {true, 0, 42}, "42"},
      {true, {false, 1058, 0}, "DISABLED"},
      {true, {false, 112, 0}, "DISKFULL"},
      {true, {false, 0, 0}, "UNKNOWN"},  // failed without a status: no restore point 0
      {false, {true, 0, 42}, "UNINSTALLED"},
  };
  // Each case gets a fresh fake, so the request count reflects one call only. When the service is
  // absent, no request is made and the result is "UNINSTALLED".
  for (const Case& c : cases) {
    FakeRestore api;
    api.present = c.present;
    api.answer = c.answer;
    EXPECT_EQ(BeginRestorePoint(api, "Installing", 1), c.result);
    EXPECT_EQ(api.requests.size(), c.present ? 1u : 0u);
  }
  FakeRestore api;
  // On NT a begin request carries event 102. Type code 2 becomes restore-point type 1, a new point
  // asks for sequence 0, and the 70-character description is cut to 63.
  BeginRestorePoint(api, std::string(70, 'x'), 2);
  EXPECT_EQ(api.requests[0].eventType, 102u);
  EXPECT_EQ(api.requests[0].restorePointType, 1u);
  EXPECT_EQ(api.requests[0].sequenceNumber, 0);
  EXPECT_EQ(api.requests[0].description.size(), 63u);
  api.nt = false;
  BeginRestorePoint(api, "x", 0);
  EXPECT_EQ(api.requests[1].eventType, 100u);
}

TEST(SystemRestoreTest, End) {
  FakeRestore api;
  // Only "17" and "18" send requests: the empty text and "1x" are not numbers, so nothing is sent
  // for them. An end request carries event 103, type 0 and the parsed sequence. Passing true also
  // removes that point, which is why only 18 shows up among the removals.
  EndRestorePoint(api, "17", false);
  EndRestorePoint(api, "18", true);
  EndRestorePoint(api, "", true);
  EndRestorePoint(api, "1x", true);
  ASSERT_EQ(api.requests.size(), 2u);
  EXPECT_EQ(api.requests[0].eventType, 103u);
  EXPECT_EQ(api.requests[0].restorePointType, 0u);
  EXPECT_EQ(api.requests[1].sequenceNumber, 18);
  EXPECT_EQ(api.removed, (std::vector<uint32_t>{18}));
  // Off NT the end event is 101 instead of 103.
  api.nt = false;
  EndRestorePoint(api, "19", false);
  EXPECT_EQ(api.requests[2].eventType, 101u);
  FakeRestore absent;
  absent.present = false;
  // When the service is absent, nothing is sent or removed, even though removal was asked for.
  EndRestorePoint(absent, "5", true);
  EXPECT_TRUE(absent.requests.empty() && absent.removed.empty());
}

TEST(SystemRestoreTest, Command) {
  testing::FamilyRunner runner;
  testing::PrefixTranslation translation;
  translation.active = true;
  FakeRestore api;
  // Registers the command family against the fake, so the runner's commands reach the recorded
  // requests.
  auto family = [&](CommandTable& table) { RegisterSystemRestoreCommands(table, api); };
  // The begin step expands $WHAT$, and with the prefix translation active the description becomes
  // "T1:Install Demo". Type 3 becomes type 10. The result 42 is stored under the name given, here
  // "point", and Get("POINT") reads it back. The end step reads $POINT$, so it sends sequence 42
  // and removes point 42.
  runner.Run({{"Set Variable", {"WHAT", "Demo"}},
              {"System Restore", {"TRUE", "", "point", "Install $WHAT$", "3"}},
              {"System Restore", {"FALSE", "", "", "", "", "$POINT$", "-1"}}},
             family, &translation);
  EXPECT_EQ(runner.vars.Get("POINT"), "42");
  ASSERT_EQ(api.requests.size(), 2u);
  EXPECT_EQ(api.requests[0].description, "T1:Install Demo");
  EXPECT_EQ(api.requests[0].restorePointType, 10u);
  EXPECT_EQ(api.requests[1].sequenceNumber, 42);
  EXPECT_EQ(api.removed, (std::vector<uint32_t>{42}));

  // "three" is not a type number, so the session ends with exit code 11.
  runner.Run({{"System Restore", {"TRUE", "", "POINT", "x", "three"}}, {"Set Variable", {"AFTER", "reached"}}}, family);
  EXPECT_EQ(runner.session.exitCode, 11) << "a type code that is no number";
}

}  // namespace
}  // namespace qm
