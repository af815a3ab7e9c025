/*
 * Tests the plug-in host. PluginLibraryPath decides which file a library loads from,
 * AcceptablePluginLength and PluginBufferText check a raw reply, PluginResultState picks the
 * variable state to keep, and TVariableManager's Snapshot and Restore carry every variable to and
 * from a plug-in as comma text. PluginCommandTest runs scripts through ProcessCommandsTest on a
 * platform whose onPlugin callback supplies each reply and whose pluginCalls and errors record
 * what happened.
 */
#include "commands/plugin_host.h"

#include "process_test_support.h"
#include "script/comma_text.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::ProcessCommandsTest;
using testing::SetVar;

// With no media folder, a library always loads from the support folder by file name only, even
// when the path climbs with "..". With a media folder, the relative path is kept under it: slashes
// become backslashes and a missing trailing backslash is added. Paths that climb out, name a
// drive, root or share, hold a colon, use "..." or ".. " as a folder, or are empty give nullopt.
// ".\" is kept as written.
TEST(PluginHostTest, LibraryPath) {
  struct Case {
    const char* media;
    const char* path;
    std::optional<std::string> library;
  };
  const Case cases[] = {
      {"", "tool.dll", "C:\\support\\tool.dll"},
      {"", "Plugins\\tool.dll", "C:\\support\\tool.dll"},
      {"", "..\\..\\Windows\\tool.dll", "C:\\support\\tool.dll"},
      {"C:\\cache\\WEB1\\", "tool.dll", "C:\\cache\\WEB1\\tool.dll"},
      {"C:\\cache\\WEB1\\", "bin/x86\\tool.dll", "C:\\cache\\WEB1\\bin\\x86\\tool.dll"},
      {"C:\\cache\\WEB1\\", ".\\tool.dll", "C:\\cache\\WEB1\\.\\tool.dll"},
      {"C:\\cache\\WEB1", "tool.dll", "C:\\cache\\WEB1\\tool.dll"},
      {"C:\\cache\\WEB1\\", "..\\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "bin\\..\\..\\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "bin/../../tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "...\\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", ".. \\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "\\Windows\\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "\\\\server\\share\\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "D:\\tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "D:tool.dll", std::nullopt},
      {"C:\\cache\\WEB1\\", "tool.dll:stream", std::nullopt},
      {"C:\\cache\\WEB1\\", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PluginLibraryPath("C:\\support\\", c.media, c.path), c.library) << c.media << " + " << c.path;
}

TEST(PluginHostTest, WhatAPluginReturnsIsChecked) {
  // Lengths from 0 up to kMaxPluginResult pass; negatives and anything larger fail.
  EXPECT_TRUE(AcceptablePluginLength(0));
  EXPECT_TRUE(AcceptablePluginLength(kMaxPluginResult));
  EXPECT_FALSE(AcceptablePluginLength(-2));
  EXPECT_FALSE(AcceptablePluginLength(kMaxPluginResult + 1));
  EXPECT_FALSE(AcceptablePluginLength(INT32_MIN));

  using namespace std::string_literals;
  // The text ends at the first zero byte, and a buffer without one yields no text.
  EXPECT_EQ(PluginBufferText("A,1\0"s), "A,1");
  EXPECT_EQ(PluginBufferText("A,1\0garbage"s), "A,1");
  EXPECT_EQ(PluginBufferText("A,1x"), std::nullopt) << "no terminator";

  using Kind = PluginReply::Kind;
  const std::string in = "A,1";
  struct Case {
    Kind kind;
    std::string text;
    std::string state;
  };
  // A Result whose text parses into complete name,value pairs becomes the new state. An empty
  // text, an odd count of items, an unterminated quote or a Malformed reply yields an empty state.
  // NoResult and NotLoaded hand back the input state unchanged.
  const Case cases[] = {
      {Kind::Result, "A,2,B,3", "A,2,B,3"}, {Kind::Result, "", ""},          {Kind::Result, "A,2,B", ""},
      {Kind::Result, "\"unterminated", ""}, {Kind::NoResult, "ignored", in}, {Kind::NotLoaded, "", in},
      {Kind::Malformed, "A,2", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PluginResultState(PluginReply{c.kind, c.text, false}, in), c.state)
        << static_cast<int>(c.kind) << " [" << c.text << "]";
}

// The state text a plug-in gets and gives back carries every value unchanged.
TEST(PluginHostTest, VariableStateTextRoundTrip) {
  // The values cover control bytes 1 to 31, quotes, doubled commas, edge blanks, an empty value,
  // bytes above 127, dollar signs and a name with a blank. The snapshot must hold no zero byte,
  // since buffer text stops at one.
  TVariableManager vars;
  std::string controls;
  for (int c = 1; c < 32; ++c) controls.push_back(static_cast<char>(c));
  const std::vector<std::pair<std::string, std::string>> values = {
      {"NEWLINE", "\r\n"},
      {"CONTROLS", controls},
      {"QUOTES", "say \"hi\", \"\""},
      {"COMMA", ",,"},
      {"BLANKS", "  lead and trail  "},
      {"EMPTY", ""},
      {"HIGH", "\xE9\xFC\xFF\x80"},
      {"DOLLAR", "$TITLE$ $$"},
      {"With Blank", "v"},
  };
  for (const auto& [name, value] : values) vars.Put(name, value);
  std::string text = vars.Snapshot();
  EXPECT_EQ(text.find('\0'), std::string::npos);
  TVariableManager back;
  // GONE exists before Restore and must be gone after it, so Restore replaces the whole set
  // instead of merging into it.
  back.Put("GONE", "x");
  back.Restore(text);
  EXPECT_EQ(back.Count(), values.size());
  for (const auto& [name, value] : values) EXPECT_EQ(back.Get(name), value) << name;
  EXPECT_FALSE(back.Exists("GONE"));
}

// Fixture that registers "My Plugin" as a plug-in command and places an empty tool.dll in the
// support folder, so the file lookup succeeds.
class PluginCommandTest : public ProcessCommandsTest {
 protected:
  // The loop tests call this again after resetting platform, because the reset drops the file
  // added here.
  void SetUp() override {
    source.plugins = {"My Plugin"};
    session.supportFolder = "C:\\support\\";
    platform.AddFile("C:\\support\\tool.dll", "");
  }
};

TEST_F(PluginCommandTest, TheResultReplacesEveryVariable) {
  // The plug-in restores the state it is handed, adds FROM_PLUGIN built from GREETING, removes
  // DROPPED and returns its snapshot; afterwards the script's variables are exactly that state.
  platform.onPlugin = [](const PluginCall& call) {
    TVariableManager state;
    state.Restore(call.state);
    state.Put("FROM_PLUGIN", state.Get("GREETING") + " back");
    state.Remove("DROPPED");
    return PluginReply{PluginReply::Kind::Result, state.Snapshot(), false};
  };
  // "sub\tool.dll" has no media folder, so it loads from the support folder by file name.
  Run({SetVar("GREETING", "hello"), SetVar("DROPPED", "x"), Cmd("My Plugin", {"a $GREETING$ b", "sub\\tool.dll"}),
       SetVar("AFTER", "$FROM_PLUGIN$")});
  ASSERT_EQ(platform.pluginCalls.size(), 1u);
  const PluginCall& call = platform.pluginCalls[0];
  EXPECT_EQ(call.library, "C:\\support\\tool.dll");
  EXPECT_EQ(call.parameters, "a $GREETING$ b") << "the plug-in's parameter text is not expanded";
  EXPECT_NE(FromCommaText(call.state).size(), 0u);
  EXPECT_EQ(Var("AFTER"), "hello back");
  EXPECT_FALSE(vars.Exists("DROPPED")) << "a variable the result leaves out is removed";
  EXPECT_EQ(Var("GREETING"), "hello");
}

TEST_F(PluginCommandTest, AResultThatCannotBeUsedFailsOnlyWhenAbortingOnErrors) {
  using Kind = PluginReply::Kind;
  struct Case {
    const char* what;
    Kind kind;
    std::string text;
    const char* abortOnError;
    bool runTimeError;
  };
  const Case cases[] = {
      {"nothing to return", Kind::NoResult, "", "TRUE", false},
      {"an empty result", Kind::Result, "", "TRUE", true},
      {"an empty result, not aborting", Kind::Result, "", "FALSE", false},
      {"a malformed reply", Kind::Malformed, "", "TRUE", true},
      {"garbage", Kind::Result, "NAME", "TRUE", true},
      {"garbage, not aborting", Kind::Result, "NAME", "FALSE", false},
  };
  // Each case rebuilds the platform and clears the exit code and recorded errors so cases stay
  // independent. NoResult is never an error. A reply that cannot be used leaves the variables as
  // they were, and it stops the script with one "General setup failure" error only when
  // ABORTONERROR is TRUE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    SetUp();
    session.exitCode = 0;
    host.errors.clear();
    platform.onPlugin = [&](const PluginCall&) { return PluginReply{c.kind, c.text, false}; };
    session.silent = false;
    Run({SetVar("KEEP", "kept"), SetVar("ABORTONERROR", c.abortOnError), Cmd("My Plugin", {"", "tool.dll"}),
         SetVar("AFTER", "ran")});
    EXPECT_EQ(Var("KEEP"), "kept") << "the variables are unchanged";
    EXPECT_EQ(Var("AFTER") == "ran", !c.runTimeError);
    if (c.runTimeError) {
      ASSERT_EQ(host.errors.size(), 1u);
      EXPECT_NE(host.errors[0].find("General setup failure"), std::string::npos);
    }
  }
}

TEST_F(PluginCommandTest, ALibraryThatCannotBeLoadedIsSkippedWithItsMessage) {
  struct Case {
    const char* what;
    bool fileThere;
    PluginReply::Kind kind;
    bool silent;
    size_t calls, messages;
  };
  // A missing file is never called and shows the message unless the run is silent. A file that
  // exists but comes back NotLoaded is called and shows the message. The script goes on either
  // way.
  const Case cases[] = {
      {"missing file", false, PluginReply::Kind::Result, false, 0, 1},
      {"missing file, silent", false, PluginReply::Kind::Result, true, 0, 0},
      {"not a library or no entry point", true, PluginReply::Kind::NotLoaded, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = {};
    // Skipping SetUp after the reset leaves tool.dll absent for the missing-file cases.
    if (c.fileThere) SetUp();
    session.silent = c.silent;
    platform.onPlugin = [&](const PluginCall&) { return PluginReply{c.kind, "", false}; };
    Run({SetVar("KEEP", "kept"), Cmd("My Plugin", {"", "tool.dll"}), SetVar("AFTER", "ran")});
    EXPECT_EQ(platform.pluginCalls.size(), c.calls);
    ASSERT_EQ(platform.errors.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(platform.errors[0],
                "Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins are "
                "installed.\r\rAction skipped");
    }
    EXPECT_EQ(Var("KEEP"), "kept");
    EXPECT_EQ(Var("AFTER"), "ran");
  }
}

TEST_F(PluginCommandTest, APluginOfAWebMediaBlockComesFromItsMediaFolderOnly) {
  source.layout = 2;
  source.sourceFolders = {"", "WEB1\\"};
  platform.AddFile("C:\\cache\\WEB1\\bin\\tool.dll", "");
  Run({SetVar("DATADIR", "C:\\cache\\"), Cmd("My Plugin", {"", "bin\\tool.dll"})});
  ASSERT_EQ(platform.pluginCalls.size(), 1u);
  EXPECT_EQ(platform.pluginCalls[0].library, "C:\\cache\\WEB1\\bin\\tool.dll");

  // "..\tool.dll" leaves the media folder, so nothing loads even though a file exists one level
  // up, and the load message is shown once.
  platform = {};
  platform.AddFile("C:\\cache\\tool.dll", "");
  Run({SetVar("DATADIR", "C:\\cache\\"), Cmd("My Plugin", {"", "..\\tool.dll"})});
  EXPECT_TRUE(platform.pluginCalls.empty()) << "a path out of the media folder loads nothing";
  EXPECT_EQ(platform.errors.size(), 1u);
}

TEST_F(PluginCommandTest, ACancelledPluginFollowsTheCancelProtocol) {
  // The plug-in sets KUVO_IsCancelled during the call, so "Setup cancelled" is shown either way.
  // When the reply's third field marks it abandoned, nothing is applied and ABORTEDONERROR becomes
  // TRUE. Otherwise the returned state is still applied. ABORTONERROR is FALSE so the script
  // continues.
  for (bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "given up by the watchdog" : "ended after the cancel");
    platform = {};
    SetUp();
    platform.onPlugin = [&](const PluginCall&) {
      vars.SetVariable("KUVO_IsCancelled", "TRUE", "test");
      return PluginReply{PluginReply::Kind::Result, abandoned ? "" : "NEW,1", abandoned};
    };
    Run({SetVar("ABORTONERROR", "FALSE"), SetVar("KEEP", "kept"), Cmd("My Plugin", {"", "tool.dll"})});
    EXPECT_EQ(platform.errors, std::vector<std::string>{"Setup cancelled"});
    if (abandoned) {
      EXPECT_EQ(Var("KEEP"), "kept") << "nothing came back";
      EXPECT_EQ(Var("ABORTEDONERROR"), "TRUE");
    } else {
      EXPECT_EQ(Var("NEW"), "1") << "a result that did come back is taken";
    }
  }
}

}  // namespace
}  // namespace qm
