#include "ui/wizard/dialog_commands.h"

#include <gtest/gtest.h>

#include <deque>

#include "script/script_loader.h"
#include "ui/model/page.h"
#include "ui/wizard/dialog_port.h"
#include "script_text.h"

namespace qm::ui {
namespace {

using qm::testing::TestCommand;
using qm::testing::TestScript;

// Records what the commands ask of the dialog system and answers each modal
// show with the next scripted result.
struct FakePort : DialogPort {
  std::vector<std::string> calls;
  std::deque<Shown> answers;
  std::uintptr_t dialogWindow = 0;
  bool silent = false;

  void Bind(const std::string& key) override { calls.push_back("bind " + key); }
  void Release(const std::string& key) override { calls.push_back("release " + key); }
  Shown Show(const std::string& key, bool modal) override {
    calls.push_back("show " + key + (modal ? " modal" : " modeless"));
    if (silent) return Shown{};
    if (!modal) return Shown{false, 0, {}, 4242};
    if (answers.empty()) return Shown{true, result::kCancel, {}, 0};
    Shown next = answers.front();
    answers.pop_front();
    return next;
  }
  void HideCurrent() override { calls.push_back("hide"); }
  std::uintptr_t DialogWindow() const override { return dialogWindow; }
  void SetDialogWindow(std::uintptr_t window) override { dialogWindow = window; }
};

DialogPort::Shown Answer(int result, std::string text = {}) {
  return DialogPort::Shown{true, result, std::move(text), 0};
}

struct Services : RunServices {
  bool WizardFetch(Interpreter& in) override { return ui::WizardFetch(in); }
};

// Records the dialogs' results in the order the script saw them.
void Note(Interpreter& in) {
  std::string seen = in.Vars().Get("SEEN");
  in.Vars().SetVariable("SEEN", seen + in.Vars().Expand(in.Param(1)) + ";", "Test");
}

class DialogCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDialogPort(&port); }
  void TearDown() override { SetDialogPort(nullptr); }

  void Run(const std::vector<TestCommand>& commands) {
    TestScript source;
    source.commands = commands;
    script = ParseScript(source.Text());
    vars.Clear();
    vars.SetSilent(session.silent);
    CommandTable table = MakeBaseCommandTable();
    RegisterDialogCommands(table);
    table.Add("Note", Note);
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    interpreter.Run();
  }

  static TestCommand Dialog(const std::string& name, const std::string& wait = "TRUE",
                            const std::string& condition = "", const std::string& skip = "FALSE") {
    return {"Display Dialog", {name, "WIZARD", wait, condition, "", skip}};
  }

  FakePort port;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  EngineHost host;
  Services services;
};

// The commands of a three-page wizard, at indexes 1 to 3.
std::vector<TestCommand> ThreePages(std::vector<TestCommand> after = {}) {
  std::vector<TestCommand> commands = {
      {"Wizard Loop", {}},
      {"Display Dialog", {"welcome", "WIZARD", "TRUE", "", "", "FALSE"}},
      {"Display Dialog", {"licence", "WIZARD", "TRUE", "", "", "FALSE"}},
      {"Display Dialog", {"folder", "WIZARD", "TRUE", "", "", "FALSE"}},
      {"End", {}},
      {"Note", {"after:$WIZARD$"}},
  };
  commands.insert(commands.end(), after.begin(), after.end());
  return commands;
}

TEST_F(DialogCommandsTest, NextAndBackWalkThePages) {
  port.answers = {Answer(result::kNext), Answer(result::kNext), Answer(result::kBack), Answer(result::kNext),
                  Answer(result::kNext)};
  Run(ThreePages());
  EXPECT_EQ(port.calls, (std::vector<std::string>{
                            "bind 1", "show 1 modal",               //
                            "release 1", "bind 2", "show 2 modal",  //
                            "release 2", "bind 3", "show 3 modal",  // Back
                            "release 3", "bind 2", "show 2 modal",  //
                            "release 2", "bind 3", "show 3 modal",  //
                        }));
  EXPECT_EQ(vars.Get("SEEN"), "after:NEXT;");
}

TEST_F(DialogCommandsTest, BackOnTheFirstPageLeavesTheLoopForward) {
  port.answers = {Answer(result::kNext), Answer(result::kBack), Answer(result::kBack)};
  Run(ThreePages());
  EXPECT_EQ(vars.Get("SEEN"), "after:BACK;");
  EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "show 1 modal"), 2);
}

TEST_F(DialogCommandsTest, CancelLeavesTheLoopAtOnce) {
  port.answers = {Answer(result::kNext), Answer(result::kCancel)};
  Run(ThreePages());
  EXPECT_EQ(vars.Get("SEEN"), "after:CANCEL;");
  EXPECT_EQ(port.calls.back(), "show 2 modal");
}

TEST_F(DialogCommandsTest, CustomButtonKeepsTheDirection) {
  port.answers = {Answer(result::kNext), Answer(result::kBack), Answer(result::kCustom, "HelpButton"),
                  Answer(result::kNext), Answer(result::kNext), Answer(result::kNext)};
  Run(ThreePages({{"Note", {"$WIZARD$"}}}));
  // welcome, licence (Back), welcome (custom: still backwards) -> out of the loop.
  EXPECT_EQ(vars.Get("SEEN"), "after:HELPBUTTON;HELPBUTTON;");
}

TEST_F(DialogCommandsTest, SkippedPagesArePassedInBothDirections) {
  std::vector<TestCommand> commands = ThreePages();
  commands[2] = Dialog("licence", "TRUE", "$PERSONALIZED$", "FALSE");
  commands.insert(commands.begin(), {"Comment", {}});  // indexes move by one
  port.answers = {Answer(result::kNext), Answer(result::kBack), Answer(result::kNext), Answer(result::kNext)};
  Run(commands);
  // PERSONALIZED is "FALSE": false equals the skip value false, so licence is skipped.
  EXPECT_EQ(port.calls,
            (std::vector<std::string>{"bind 2", "show 2 modal", "release 2", "bind 4", "show 4 modal", "release 4",
                                      "bind 2", "show 2 modal", "release 2", "bind 4", "show 4 modal"}));
}

TEST_F(DialogCommandsTest, DisabledCommandsAndCommentsInTheLoopArePassedOver) {
  std::vector<TestCommand> commands = ThreePages();
  commands[2].disabled = true;
  commands.insert(commands.begin() + 3, {"Comment", {"x"}});
  port.answers = {Answer(result::kNext), Answer(result::kBack), Answer(result::kNext), Answer(result::kNext)};
  Run(commands);
  EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "bind 2"), 0);
  EXPECT_EQ(vars.Get("SEEN"), "after:NEXT;");
}

TEST_F(DialogCommandsTest, SilentModeWalksForwardWithoutBinding) {
  session.silent = true;
  port.silent = true;
  Run(ThreePages({{"Note", {"$WINDOWHANDLE$"}}}));
  EXPECT_EQ(port.calls, (std::vector<std::string>{"show 1 modal", "show 2 modal", "show 3 modal"}));
  EXPECT_EQ(vars.Get("SEEN"), "after:NEXT;0;");
}

TEST_F(DialogCommandsTest, ModelessDialogPublishesItsWindowAndIsReleasedAfterHide) {
  port.answers = {Answer(result::kNext)};
  Run({
      Dialog("progress", "FALSE"),            // 0
      {"Note", {"$WIZARD$:$WINDOWHANDLE$"}},  // 1
      {"Hide Dialog", {}},                    // 2
      {"Note", {"$WINDOWHANDLE$"}},           // 3
      Dialog("finish", "TRUE"),               // 4
      {"Note", {"$WIZARD$:$WINDOWHANDLE$"}},  // 5
  });
  EXPECT_EQ(port.calls,
            (std::vector<std::string>{"bind 0", "show 0 modeless", "hide", "release 0", "bind 4", "show 4 modal"}));
  EXPECT_EQ(vars.Get("SEEN"), "NOTMODAL:4242;0;NEXT:0;");
  EXPECT_EQ(port.dialogWindow, 0u);
}

TEST_F(DialogCommandsTest, ASkippedDialogLeavesTheNextOneAlone) {
  session.silent = true;
  port.silent = true;
  // (Commands are given all six parameters: a parameter past the last one
  // written reads the next command's lines.)
  Run({
      {"Note", {"$WIZARD$"}},
      {"Display Dialog", {"welcome", "WIZARD", "TRUE", "PERSONALIZED", "", "FALSE"}},
      {"Note", {"$WIZARD$"}},
      {"Display Dialog", {"welcome", "WIZARD", "FALSE", "", "", ""}},
      {"Note", {"$WIZARD$"}},
  });
  EXPECT_EQ(vars.Get("SEEN"), "NEXT;NEXT;NEXT;");
  EXPECT_EQ(port.calls, (std::vector<std::string>{"show 3 modeless"}));
}

TEST_F(DialogCommandsTest, ResultVariableMayBeEmptyOrNew) {
  port.answers = {Answer(result::kBack), Answer(result::kNext)};
  Run({
      {"Display Dialog", {"one", "", "TRUE", "", "", ""}},
      {"Display Dialog", {"two", "$answer$", "TRUE", "", "", ""}},
  });
  EXPECT_EQ(vars.Get("$ANSWER$"), "NEXT") << "the result variable is taken as written";
  EXPECT_EQ(vars.Get("WIZARD"), "NEXT") << "a dialog without result variable writes none";
}

TEST_F(DialogCommandsTest, WithoutDialogSystemAVisibleDialogIsARunTimeError) {
  SetDialogPort(nullptr);
  Run({Dialog("welcome"), {"Note", {"reached"}}});
  EXPECT_EQ(vars.Get("SEEN"), "");
  EXPECT_EQ(session.exitCode, 11);
}

}  // namespace
}  // namespace qm::ui
