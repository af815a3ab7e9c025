#include "bootstrap/command_line.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CommandLineTest, Tail) {
  struct Case {
    const char* line;
    const char* tail;
  } cases[] = {
      {"\"C:\\Program Files\\setup.exe\"", ""},
      {"\"C:\\Program Files\\setup.exe\" /s", "/s"},
      {"setup.exe  /s", " /s"},  // everything up to and including the first blank
      {"setup.exe", ""},
      {"C:\\setup.exe a=b", "a=b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineTail(c.line), c.tail) << c.line;
}

TEST(CommandLineTest, Splitting) {
  EXPECT_EQ(SplitCommandLine("setup.exe \"TARGETDIR=C:\\My Dir\" /s"),
            (std::vector<std::string>{"setup.exe", "TARGETDIR=C:\\My Dir", "/s"}));
  EXPECT_EQ(SplitCommandLine("a\\\\\"b c\" d"), (std::vector<std::string>{"a\\b c", "d"}));
  EXPECT_EQ(SplitCommandLine("a\\\"b"), (std::vector<std::string>{"a\"b"}));
  EXPECT_EQ(SplitCommandLine("  "), std::vector<std::string>{});
}

TEST(CommandLineTest, Switches) {
  struct Case {
    std::vector<std::string> args;
    bool silent;
    bool noWindows;
  } cases[] = {
      {{"/S"}, true, false},   {{"-s"}, true, false},     {{"/QN"}, true, false},
      {{"/l=x"}, false, false}, {{"/silent"}, false, false}, {{"-update"}, false, true},
      {{"/UpdateSetup"}, false, true}, {{"s"}, false, false},
  };
  for (const Case& c : cases) {
    CommandLineOptions o = ParseCommandLine(c.args);
    EXPECT_EQ(o.silent, c.silent) << c.args[0];
    EXPECT_EQ(o.noStartupWindows, c.noWindows) << c.args[0];
  }
}

TEST(CommandLineTest, ValuedSwitchesAreLowerCasedAndFirstMatchWins) {
  CommandLineOptions o = ParseCommandLine(
      {"/L=C:\\Logs\\Run.txt", "-l=second", "/G=\\\\Srv\\Policy\\x.msi", "/m=C:\\Wrap\\SFX.exe", "-P=D:\\Src"});
  EXPECT_EQ(o.traceFile, "c:\\logs\\run.txt");
  EXPECT_EQ(o.policyPath, "\\\\srv\\policy\\x.msi");
  EXPECT_EQ(o.wrapperPath, "c:\\wrap\\sfx.exe");
  EXPECT_EQ(o.sourcesPath, "d:\\src");
  // "-g=" and "-m=" are not switches, and as they begin with "-" not assignments either.
  CommandLineOptions dashed = ParseCommandLine({"-g=x", "-m=x"});
  EXPECT_EQ(dashed.policyPath, "");
  EXPECT_EQ(dashed.wrapperPath, "");
  EXPECT_TRUE(dashed.assignments.empty());
}

TEST(CommandLineTest, Assignments) {
  CommandLineOptions o = ParseCommandLine({"install.mode=full", "a=b=c", "/X=1", "plain", "Title=My App"});
  std::vector<Assignment> expected{{"INSTALL.MODE", "full"}, {"A", "b=c"}, {"TITLE", "My App"}};
  EXPECT_EQ(o.assignments, expected);
}

}  // namespace
}  // namespace qm
