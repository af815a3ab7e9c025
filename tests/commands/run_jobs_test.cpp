/*
 * Tests the plain helpers behind running programs: the exit code a script sees for each way a run
 * ends, quoting a command line, turning variable text into an environment block, mapping a window
 * mode to a show command, and wiping a secret string in place.
 */
#include "commands/run_jobs.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(RunJobsTest, ExitCodeOfEveryWayARunEnds) {
  struct Case {
    RunStart start;
    int32_t processCode;
    bool cancelled;
    int32_t expected;
  };
  // A started program passes its own code through, negative ones included; cancellation overrides
  // the code whether or not the program started; each start failure has its own fixed code, except
  // TokenStartMissing, which reports 0 whatever code the result carries.
  const Case cases[] = {
      {RunStart::Started, 0, false, 0},
      {RunStart::Started, 42, false, 42},
      {RunStart::Started, run_exit::kStillActive, false, 259},
      {RunStart::Started, static_cast<int32_t>(0xC0000005u), false, -1073741819},
      {RunStart::Started, 42, true, -314},
      {RunStart::ShellFailed, 0, false, -1},
      {RunStart::ShellFailed, 0, true, -314},
      {RunStart::LogonStartMissing, 0, false, -1},
      {RunStart::CreateFailed, 0, false, -11},
      {RunStart::ShellProcessUnavailable, 0, false, -7},
      {RunStart::ShellTokenUnavailable, 0, false, -8},
      {RunStart::TokenNotDuplicated, 0, false, -9},
      {RunStart::TokenStartMissing, 5, false, 0},
  };
  for (const Case& c : cases) {
    RunResult r;
    r.start = c.start;
    r.exitCode = c.processCode;
    r.cancelled = c.cancelled;
    EXPECT_EQ(ExitCodeOf(r), c.expected) << "start " << static_cast<int>(c.start) << ", code " << c.processCode
                                         << ", cancelled " << c.cancelled;
  }
}

TEST(RunJobsTest, QuotedCommandLine) {
  // Only the program path is quoted; the argument text follows after one blank, unchanged.
  EXPECT_EQ(QuotedCommandLine("C:\\Program Files\\App\\app.exe", "/s /v \"x y\""),
            "\"C:\\Program Files\\App\\app.exe\" /s /v \"x y\"");
  EXPECT_EQ(QuotedCommandLine("C:\\app.exe", ""), "\"C:\\app.exe\"") << "no trailing blank without arguments";
  EXPECT_EQ(QuotedCommandLine("C:\\app.exe", " /s"), "\"C:\\app.exe\"  /s") << "arguments are taken as they are";
}

TEST(RunJobsTest, EnvironmentBlock) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string block;
  };
  // Each non-empty line, split at CR, LF or CRLF, ends with a nul and the block ends with one
  // more; empty lines are dropped. An empty text gives an empty block, while a text of only a line
  // break gives two nuls.
  const Case cases[] = {
      {"", ""},
      {"A=1", "A=1\0\0"s},
      {"A=1\r\nB=two words\r\n", "A=1\0B=two words\0\0"s},
      {"A=1\r\n\r\nB=2", "A=1\0B=2\0\0"s},
      {"A=1\nB=2\rC=3", "A=1\0B=2\0C=3\0\0"s},
      {"\r\n", "\0\0"s},
  };
  for (const Case& c : cases) EXPECT_EQ(EnvironmentBlock(c.text), c.block) << "text [" << c.text << "]";
}

TEST(RunJobsTest, ShowCommandOfEachMode) {
  // Modes 0 to 4 each map to a show command; any other mode, negatives included, gets the same
  // command as mode 0.
  const std::pair<int, int> cases[] = {{0, 5}, {1, 0}, {2, 3}, {3, 2}, {4, 7}, {5, 5}, {-1, 5}};
  for (auto [mode, command] : cases) EXPECT_EQ(ShowCommandOf(mode), command) << "mode " << mode;
}

TEST(RunJobsTest, WipeSecretLeavesNothingBehind) {
  std::string secret = "correct horse battery staple";
  // The buffer's address and size are kept before the wipe, so the test can check that the old
  // storage was zeroed, not only that the string was emptied.
  const char* data = secret.data();
  size_t size = secret.size();
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(std::string(data, size), std::string(size, '\0'));
}

}  // namespace
}  // namespace qm
