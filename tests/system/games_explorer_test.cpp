// Games Explorer commands over a recording host: the scope from ALLUSERS and the
// paths passed on.
#include "system/games_explorer.h"

#include <gtest/gtest.h>

#include "family_runner.h"

namespace qm {
namespace {

// Logs each call with its arguments; Install always answers kGamesExplorerMissing, so the test
// also sees what a failed install does.
class RecordingHost : public GamesExplorerHost {
 public:
  uint32_t Install(const std::string& definition, const std::string& folder, uint32_t scope) override {
    calls.push_back("install " + definition + " " + folder + " " + std::to_string(scope));
    return kGamesExplorerMissing;
  }
  uint32_t Uninstall(const std::string& definition) override {
    calls.push_back("uninstall " + definition);
    return 0;
  }
  std::vector<std::string> calls;
};

// Only the text "true", in any case, selects all users; "-1" does not.
TEST(GamesExplorerTest, ScopeFromAllUsers) {
  EXPECT_EQ(GameInstallScope("TRUE"), kGameScopeAllUsers);
  EXPECT_EQ(GameInstallScope("true"), kGameScopeAllUsers);
  EXPECT_EQ(GameInstallScope("-1"), kGameScopeCurrentUser);
  EXPECT_EQ(GameInstallScope("FALSE"), kGameScopeCurrentUser);
  EXPECT_EQ(GameInstallScope(""), kGameScopeCurrentUser);
}

// A doubled backslash in the script text ends up single, and a trailing backslash on the folder is
// kept; the scope is read at each command, so the ALLUSERS change between the two creates shows as
// 3 and then 2.
TEST(GamesExplorerTest, Commands) {
  testing::FamilyRunner runner;
  RecordingHost host;
  runner.Run({{"Set Variable", {"DIR", "C:\\Games\\Demo"}},
              {"Set Variable", {"ALLUSERS", "true"}},
              {"Create Games Explorer", {"$DIR$\\\\demo.exe", "$DIR$\\"}},
              {"Set Variable", {"ALLUSERS", "FALSE"}},
              {"Create Games Explorer", {"$DIR$\\demo.exe", "$DIR$"}},
              {"Delete Games Explorer", {"$DIR$\\demo.exe"}}},
             [&](CommandTable& table) { RegisterGamesExplorerCommands(table, host); });
  EXPECT_EQ(host.calls, (std::vector<std::string>{"install C:\\Games\\Demo\\demo.exe C:\\Games\\Demo\\ 3",
                                                  "install C:\\Games\\Demo\\demo.exe C:\\Games\\Demo 2",
                                                  "uninstall C:\\Games\\Demo\\demo.exe"}));
  // Install answered kGamesExplorerMissing, yet the run ends with exit code 0.
  EXPECT_EQ(runner.session.exitCode, 0) << "the library's answer is not used";
}

}  // namespace
}  // namespace qm
