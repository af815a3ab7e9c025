#include "ui/messages/message_commands.h"

#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm::ui {
namespace {

using qm::testing::TestCommand;
using qm::testing::TestScript;

struct Shown {
  std::string caption, text;
  unsigned style = 0;
  BalloonIcon icon = BalloonIcon::None;
  int seconds = 0;
};

struct FakePort : MessagePort {
  std::vector<Shown> boxes, balloons;
  int answer = 6;
  int ShowMessageBox(const std::string& caption, const std::string& text, unsigned style) override {
    boxes.push_back({caption, text, style});
    return answer;
  }
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) override {
    balloons.push_back({title, text, 0, icon, seconds});
  }
};

// Translates parameter texts of the first command as "<n>:<text>".
struct Translating : RunServices {
  bool language = false;
  std::string Translate(std::string_view guid, int n, const std::string& text) override {
    (void)guid;
    return language ? std::to_string(n) + ":" + text : text;
  }
};

class MessageCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMessagePort(&port); }
  void TearDown() override { SetMessagePort(nullptr); }

  void Run(const std::vector<TestCommand>& commands) {
    TestScript source;
    source.commands = commands;
    script = ParseScript(source.Text());
    vars.Clear();
    vars.SetSilent(session.silent);
    CommandTable table = MakeBaseCommandTable();
    RegisterMessageCommands(table);
    table.Add("Put", [](Interpreter& in) { in.Vars().SetVariable(in.Param(1), in.Vars().Expand(in.Param(2)), "Test"); });
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
  }

  FakePort port;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  EngineHost host;
  Translating services;
};

TEST_F(MessageCommandsTest, BoxShowsTranslatedExpandedTextsAndStoresTheAnswer) {
  services.language = true;
  port.answer = 4;
  Run({{"Put", {"WHO", "$TITLE$"}},
       {"MessageBox", {"Setup of $WHO$", "Retry $WHO$?", "3", "3", "ANSWER"}}});
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].caption, "1:Setup of Demo");
  EXPECT_EQ(port.boxes[0].text, "2:Retry Demo?");
  EXPECT_EQ(port.boxes[0].style, 0x10u | 0x5u);
  EXPECT_EQ(vars.Get("ANSWER"), "RETRY");
}

TEST_F(MessageCommandsTest, ResultVariableIsTakenAsWrittenAndMayBeMissing) {
  const struct {
    const char* what;
    std::string target;
    int answer;
    std::string variable, value;
  } cases[] = {
      {"a new variable is created upper-cased", "choice", 7, "CHOICE", "NO"},
      {"an existing one keeps its name", "Kept", 1, "Kept", "OK"},
      {"dollars are part of the name", "$Q$", 2, "$Q$", "CANCEL"},
      {"no box answer leaves an empty answer", "EMPTY", 0, "EMPTY", ""},
  };
  for (const auto& c : cases) {
    port.answer = c.answer;
    Run({{"Put", {"Kept", "before"}}, {"MessageBox", {"t", "x", "0", "4", c.target}}});
    EXPECT_TRUE(vars.Exists(c.variable)) << c.what;
    EXPECT_EQ(vars.Get(c.variable), c.value) << c.what;
  }
  port.boxes.clear();
  Run({{"MessageBox", {"t", "x", "0", "1", ""}}});
  EXPECT_EQ(port.boxes.size(), 1u) << "a box without a result variable is still shown";
}

TEST_F(MessageCommandsTest, SilentRunShowsNothingAndLeavesTheResultAlone) {
  session.silent = true;
  Run({{"Put", {"ANSWER", "untouched"}},
       {"MessageBox", {"t", "x", "0", "4", "ANSWER"}},
       {"MessageBalloon", {"t", "x", "0", "15"}}});
  EXPECT_TRUE(port.boxes.empty());
  EXPECT_TRUE(port.balloons.empty());
  EXPECT_EQ(vars.Get("ANSWER"), "untouched");
  EXPECT_EQ(session.exitCode, 0);
}

TEST_F(MessageCommandsTest, BalloonTimeoutIsKeptBetweenTenAndThirtySeconds) {
  Run({{"MessageBalloon", {"Done", "$TITLE$ is ready", "1", "5"}},
       {"MessageBalloon", {"Done", "again", "2", "60"}},
       {"MessageBalloon", {"Done", "again", "7", "20"}}});
  ASSERT_EQ(port.balloons.size(), 3u);
  EXPECT_EQ(port.balloons[0].text, "Demo is ready");
  EXPECT_EQ(port.balloons[0].icon, BalloonIcon::Warning);
  EXPECT_EQ(port.balloons[0].seconds, 10);
  EXPECT_EQ(port.balloons[1].icon, BalloonIcon::Error);
  EXPECT_EQ(port.balloons[1].seconds, 30);
  EXPECT_EQ(port.balloons[2].icon, BalloonIcon::None);
  EXPECT_EQ(port.balloons[2].seconds, 20);
}

TEST_F(MessageCommandsTest, NumbersThatAreNoNumbersEndTheRunWithAnError) {
  for (const TestCommand& command : {TestCommand{"MessageBox", {"t", "x", "info", "1", "A"}},
                                     TestCommand{"MessageBox", {"t", "x", "0", "", "A"}},
                                     TestCommand{"MessageBalloon", {"t", "x", "0", "soon"}}}) {
    session.exitCode = 0;
    port.boxes.clear();
    Run({command});
    EXPECT_EQ(session.exitCode, 11) << command.name;
    EXPECT_TRUE(port.boxes.empty()) << command.name;
  }
}

TEST_F(MessageCommandsTest, WithoutAWindowSystemTheRunEndsWithAnError) {
  SetMessagePort(nullptr);
  Run({{"MessageBox", {"t", "x", "0", "1", ""}}});
  EXPECT_EQ(session.exitCode, 11);
}

}  // namespace
}  // namespace qm::ui
