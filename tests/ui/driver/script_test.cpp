#include "script.h"

#include <gtest/gtest.h>

namespace qm::uidriver {
namespace {

using Words = std::vector<std::string>;

TEST(SplitWords, BlanksQuotesAndBackslashes) {
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"click NextButton", {"click", "NextButton"}},
      {"  wait-dialog\tlicense.dfm   20  ", {"wait-dialog", "license.dfm", "20"}},
      {R"(type TargetEdit "C:\Program Files\Foo")", {"type", "TargetEdit", R"(C:\Program Files\Foo)"}},
      {R"(type TargetEdit C:\Foo\)", {"type", "TargetEdit", R"(C:\Foo\)"}},
      {R"(expect-text Label "say ""hi""")", {"expect-text", "Label", R"(say "hi")"}},
      {R"(expect-text Edit "")", {"expect-text", "Edit", ""}},
      {R"(select Tree Program"\"Help)", {"select", "Tree", R"(Program\Help)"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWords(c.line), c.words) << c.line;
  EXPECT_THROW(SplitWords(R"(type Edit "C:\Foo)"), ScriptError);
}

TEST(ParseScriptText, CommentsBlankLinesAndPlaces) {
  const std::vector<Step> steps = ParseScriptText("# walk\r\n\r\nwait-dialog welcome.dfm\r\n  click NextButton\n"
                                                  "   # indented comment\nwait-exit",
                                                  "walk.txt");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].where, "walk.txt:3");
  EXPECT_EQ(steps[0].words, (Words{"wait-dialog", "welcome.dfm"}));
  EXPECT_EQ(steps[1].where, "walk.txt:4");
  EXPECT_EQ(steps[2].words, (Words{"wait-exit"}));
  try {
    ParseScriptText("click A\ntype B \"open\n", "s.txt");
    FAIL() << "an unclosed quote was accepted";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "s.txt:2: unclosed quote");
  }
}

TEST(ParseArguments, SemicolonArgumentsSeparateSteps) {
  const std::vector<Step> steps =
      ParseArguments({"wait-dialog", "welcome.dfm", ";", "type", "TargetEdit", "C:\\A B", ";", ";", "enter", ";"});
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].words, (Words{"wait-dialog", "welcome.dfm"}));
  EXPECT_EQ(steps[1].words, (Words{"type", "TargetEdit", "C:\\A B"}));
  EXPECT_EQ(steps[1].where, "argument 4");
  EXPECT_EQ(steps[2].words, (Words{"enter"}));
  // A ";" inside an argument is text.
  EXPECT_EQ(ParseArguments({"type", "E", "a;b"}).size(), 1u);
}

TEST(Validate, RefusesWhatCannotRun) {
  const struct {
    Words words;
    const char* error;  // nullptr: valid
  } cases[] = {
      {{"click", "NextButton"}, nullptr},
      {{"wait-dialog", "license.dfm", "0.5"}, nullptr},
      {{"within", "5", "expect-value", "ProgressBar", "100"}, nullptr},
      {{"screenshot", "a.png", "screen"}, nullptr},
      {{"start", "setup.exe", "/l=C:\\t.txt", "A=B"}, nullptr},
      {{"clik", "NextButton"}, "s:1: unknown command \"clik\""},
      {{"click"}, "s:1: usage: click CONTROL"},
      {{"click", "A", "B"}, "s:1: usage: click CONTROL"},
      {{"wait-dialog", "license.dfm", "soon"}, "s:1: \"soon\" is not a number of seconds"},
      {{"wait-dialog", "license.dfm", "-1"}, "s:1: \"-1\" is not a number of seconds"},
      {{"expect-enabled", "NextButton", "yes"}, "s:1: \"yes\" is neither true nor false"},
      {{"within", "5", "click", "NextButton"}, "s:1: within repeats only expect commands, not \"click\""},
      {{"within", "x", "expect-dialog", "a"}, "s:1: \"x\" is not a number of seconds"},
      {{"within", "5"}, "s:1: usage: within SECONDS expect-... ARGUMENTS"},
      {{"within", "5", "expect-dialog"}, "s:1: usage: expect-dialog DIALOG"},
      {{"screenshot", "a.png", "window"}, "s:1: usage: screenshot FILE [screen]"},
  };
  for (const auto& c : cases) {
    const std::vector<Step> steps = {{"s:1", c.words}};
    if (!c.error) {
      EXPECT_NO_THROW(Validate(steps)) << c.words[0];
      continue;
    }
    try {
      Validate(steps);
      ADD_FAILURE() << "accepted: " << c.error;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(Texts, BooleansSecondsNamesAndMnemonics) {
  EXPECT_EQ(ParseBool("TRUE"), true);
  EXPECT_EQ(ParseBool("False"), false);
  EXPECT_EQ(ParseBool("1"), std::nullopt);
  EXPECT_EQ(ParseSeconds("20"), 20.0);
  EXPECT_EQ(ParseSeconds("0.25"), 0.25);
  EXPECT_EQ(ParseSeconds("nan"), std::nullopt);
  EXPECT_EQ(ParseSeconds("5s"), std::nullopt);
  EXPECT_EQ(ParseSeconds(""), std::nullopt);
  EXPECT_TRUE(SameName("NextButton", "nextbutton"));
  EXPECT_FALSE(SameName("NextButton", "NextButton1"));
  EXPECT_EQ(WithoutMnemonic("&Next >"), "Next >");
  EXPECT_EQ(WithoutMnemonic("Save && E&xit"), "Save & Exit");
  EXPECT_EQ(WithoutMnemonic("trailing&"), "trailing");
}

}  // namespace
}  // namespace qm::uidriver
