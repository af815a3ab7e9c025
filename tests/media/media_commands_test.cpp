#include "media/media_commands.h"

#include <gtest/gtest.h>

#include "command_run.h"
#include "fake_media.h"
#include "media/scrambled_password.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm::media {
namespace {

using qm::testing::TestCommand;
using testing::FakePrompts;

constexpr const char* kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
// The data folder that provisioning fills: the cache base Services returns, followed by the
// revision folder.
const std::string kData = std::string("c:\\cache\\") + kRevision + "\\";

struct Services : qm::testing::CountingServices {
  // Returns the same base for either value, so the expected data folder does not depend on the
  // argument.
  std::string CacheBase(bool) override { return "c:\\cache\\"; }
};

// Runs a script with the media commands and a stand-in for an install-time
// command ("Install Files"), which gets its media through the provider first
// and records that it went on; when the provider answers false it ends the
// script after rolling back, as the install commands do after their failures.
struct MediaCommandsTest : ::testing::Test, testing::FakeMedia {
  Session session;
  qm::testing::RecordingHost host;
  Services runServices;
  qm::testing::FakeVariablePlatform variablePlatform;
  qm::testing::TestScript source;
  CompiledScript script;
  std::vector<std::string> installed;  // media folders of the install commands that went on

  void SetUp() override {
    source.layout = 2;
    // The offline entry gives the password used by blocks that have none of their own. The archive
    // opens with that password, and the served URL yields the archive's content.
    source.webMediaPasswords = {"offline", *Scramble("secret")};
    archives.contents["ARCHIVE"] = {"secret", {{"WEB1\\app.exe", "app"}}};
    transports.served["http://a/WEB1.7zip"] = "ARCHIVE";
  }

  // Commands, and the media folder of each (by position; "" for none).
  void Run(std::vector<std::pair<TestCommand, std::string>> commands) {
    // Cleared so that a Run inside a loop holds only its own commands; the two vectors stay
    // parallel by position.
    source.commands.clear();
    source.sourceFolders.clear();
    for (auto& [command, folder] : commands) {
      source.commands.push_back(std::move(command));
      source.sourceFolders.push_back(std::move(folder));
    }
    script = ParseScript(source.Text());
    CommandTable table = MakeBaseCommandTable();
    RegisterVariableCommands(table, variablePlatform);
    CommandMediaProvider provide = RegisterMediaCommands(table, services);
    table.Add("Install Files", [this, provide](Interpreter& in) {
      std::string folder = in.Script().SourceFolder(in.CurrentIndex());
      // A false answer ends the script after a rollback, so later commands never reach the
      // provider.
      if (!provide(in, folder)) {
        in.Services().RollBackAfterCancel();
        in.EndRun();
        return;
      }
      installed.push_back(folder);
    });
    session.silent = false;
    Interpreter interpreter(script, vars, session, host, runServices, std::move(table));
    interpreter.Run();
  }

  static std::pair<TestCommand, std::string> Install(const std::string& mediaFolder) {
    return {TestCommand{"Install Files", {"group", "", "$TARGETDIR$"}, false}, mediaFolder};
  }
  static std::pair<TestCommand, std::string> Set(const std::string& name, const std::string& value) {
    return {TestCommand{"Set Variable", {name, value}, false}, ""};
  }
  static std::pair<TestCommand, std::string> Cmd(const std::string& name, std::vector<std::string> params) {
    return {TestCommand{name, std::move(params), false}, ""};
  }
};

TEST_F(MediaCommandsTest, InstallCommandsGetTheirMediaFirst) {
  Run({
      Cmd("Web Media Block", {"WEB1", "http://a/WEB1.7zip"}),
      Install("WEB1\\"),
      Install("WEB1\\"),
      Install(""),
  });
  EXPECT_EQ(installed, (std::vector<std::string>{"WEB1\\", "WEB1\\", ""}));
  EXPECT_EQ(files.Content(kData + "WEB1\\app.exe"), "app");
  // Two commands on the same folder cause one download, and a command with no media folder needs
  // none.
  EXPECT_EQ(transports.requests.size(), 1u);
  EXPECT_TRUE(host.errors.empty()) << host.errors[0];
}

TEST_F(MediaCommandsTest, TheBlockTakesItsUrlsPasswordAndArchiveWhenDeclared) {
  // URLs as the lines of the expanded text; the password of "offline" when the
  // block has none of its own.
  transports.served = {{"http://b/WEB1.7zip", "ARCHIVE"}};
  Run({
      Set("MIRROR", "http://b/WEB1.7zip"),
      Cmd("Web Media Block", {"WEB1", "http://a/missing$NEWLINE$$MIRROR$"}),
      Install("WEB1\\"),
  });
  // The expanded text splits into two URLs at the line break. The first is missing, so the second
  // is fetched; both go through the light transport with resume on.
  EXPECT_EQ(transports.requests,
            (std::vector<std::string>{"light http://a/missing resume=1", "light http://b/WEB1.7zip resume=1"}));
  EXPECT_EQ(archives.extracted, std::vector<std::string>{kData + "WEB1.7zip"});
  EXPECT_EQ(installed, std::vector<std::string>{"WEB1\\"});
  EXPECT_EQ(files.Content(kData + "WEB1\\app.exe"), "app");
}

TEST_F(MediaCommandsTest, AFailureIsShownAndEndsTheScriptOrMarksTheRun) {
  struct Case {
    const char* abortOnError;
    std::vector<std::string> installed;
    int rollbacks;
    const char* abortedOnError;
  } cases[] = {
      {"TRUE", {}, 1, "FALSE"},
      // The command goes on, and later commands provision nothing more.
      {"FALSE", {"WEB2\\", "WEB1\\"}, 0, "TRUE"},
  };
  // With no queued answers the download form gives up, so the failed URL is tried
  // kPassesWithoutAsking times and shown once as an error. TRUE rolls back once and ends the
  // script before any install; FALSE lets both installs go on and sets ABORTEDONERROR.
  for (const Case& c : cases) {
    installed.clear();
    // Reset for each case so that its error and prompt counts start empty.
    prompts = FakePrompts();
    runServices.rollbacks = 0;
    transports.requests.clear();
    Run({
        Set("ABORTONERROR", c.abortOnError),
        Cmd("Web Media Block", {"WEB2", "http://a/missing.7zip"}),
        Install("WEB2\\"),
        Cmd("Web Media Block", {"WEB1", "http://a/WEB1.7zip"}),
        Install("WEB1\\"),
    });
    EXPECT_EQ(installed, c.installed) << c.abortOnError;
    EXPECT_EQ(prompts.errors.size(), 1u) << c.abortOnError;
    EXPECT_EQ(prompts.errors[0], "Demo - Quillmere Wizard|Unable to download installation data from the web");
    EXPECT_EQ(runServices.rollbacks, c.rollbacks);
    EXPECT_EQ(vars.Get("ABORTEDONERROR"), c.abortedOnError);
    EXPECT_EQ(transports.requests.size(), size_t(kPassesWithoutAsking)) << "WEB1 is not fetched after the failure";
  }
}

TEST_F(MediaCommandsTest, OnlyLayoutTwoProvisions) {
  source.layout = 1;
  // Layout 1 still passes the install command its folder but fetches nothing.
  Run({Cmd("Web Media Block", {"WEB1", "http://a/WEB1.7zip"}), Install("WEB1\\")});
  EXPECT_EQ(installed, std::vector<std::string>{"WEB1\\"});
  EXPECT_TRUE(transports.requests.empty());
}

TEST_F(MediaCommandsTest, ExtractSevenZipArchiveReportsThroughItsResultVariable) {
  files.Put("c:\\in\\good.7z", "ARCHIVE");
  files.Put("c:\\in\\other.7z", "OTHER");
  // The result variable is given with or without dollar signs, and the doubled backslash in the
  // first path still finds the archive. An empty result name with an archive that cannot be opened
  // still creates the destination.
  Run({
      Cmd("Extract 7Zip Archive", {"c:\\in\\\\good.7z", "c:\\out\\", "$R1$", "secret", "TRUE", "TRUE"}),
      Cmd("Extract 7Zip Archive", {"c:\\in\\good.7z", "c:\\out2\\", "R2", "wrong", "TRUE", "TRUE"}),
      Cmd("Extract 7Zip Archive", {"c:\\in\\missing.7z", "c:\\out3\\", "R3", "", "TRUE", "TRUE"}),
      Cmd("Extract 7Zip Archive", {"c:\\in\\other.7z", "c:\\out4\\", "", "", "TRUE", "TRUE"}),
  });
  // Success writes SUCCESS, each failure writes the message of the archive outcome, and every
  // extraction starts one watchdog.
  EXPECT_EQ(vars.Get("R1"), "SUCCESS");
  EXPECT_EQ(files.Content("c:\\out\\WEB1\\app.exe"), "app");
  EXPECT_EQ(vars.Get("R2"), "The archive cannot be opened: unsupported archive or incorrect password");
  EXPECT_EQ(vars.Get("R3"), "The archive file was not found");
  EXPECT_TRUE(files.FolderExists("c:\\out4")) << "the destination is created";
  EXPECT_EQ(workers.watchdogs, std::vector<std::string>(4, "tdemTimer"));
  EXPECT_TRUE(host.errors.empty()) << "failures do not stop the script";
}

TEST_F(MediaCommandsTest, ACancelledExtractionFollowsTheCancelProtocol) {
  files.Put("c:\\in\\good.7z", "ARCHIVE");
  // After one progress report the progress callback answers false, so the fake returns #1004. That
  // result goes through the cancel box, and ABORTONERROR FALSE lets the script reach the next
  // command.
  workers.cancelAfterReports = 1;
  Run({
      Set("ABORTONERROR", "FALSE"),
      Cmd("Extract 7Zip Archive", {"c:\\in\\good.7z", "c:\\out\\", "R", "secret", "TRUE", "TRUE"}),
      Set("AFTER", "reached"),
  });
  EXPECT_EQ(vars.Get("R"), "#1004");
  EXPECT_EQ(vars.Get("ABORTEDONERROR"), "TRUE");
  EXPECT_EQ(workers.cancelBoxes.size(), 1u);
  EXPECT_EQ(vars.Get("AFTER"), "reached");
}

}  // namespace
}  // namespace qm::media
