/*
 * Checks how a NativeRun named "Write Registry" decides what to do after a failed step and before
 * overwriting a file. The decision is driven by NATIVE_ERROR, NATIVE_OVERWRITE and
 * NATIVE_OVERWRITE_OLDER. Each table case sets those variables, the silent flag and the fake
 * user's queued answer, then calls ErrorPolicy or OverwritePolicy. It checks the answer, the
 * policy left in the variable and how many prompts the user saw. A "to all" answer rewrites the
 * policy variable, so later calls stop asking.
 */
#include "native_fixture.h"

namespace qm::native::testing {
namespace {

class PoliciesTest : public NativeTest {
 protected:
  // One run is shared by every case. Its retry counter carries over between calls unless
  // ResetRetries is called, which the retry test does first.
  NativeRun run{engine, worker, "Write Registry"};
};

TEST_F(PoliciesTest, ErrorPolicyFollowsNativeErrorAndThePrompt) {
  // Columns are: starting policy, silent run, queued answer (none means no prompt is expected),
  // expected answer, policy afterwards, and whether KUVO_IsCancelled ends TRUE. The lower-case
  // "abort" row shows the name is matched regardless of case and stays as written.
  const struct {
    const char* policy;
    bool silent;
    std::optional<Choice> answer;
    ErrorAnswer expected;
    const char* policyAfter;
    bool cancelled;
  } cases[] = {
      {"IGNORE", false, {}, ErrorAnswer::Ignore, "IGNORE", false},
      {"abort", false, {}, ErrorAnswer::Abort, "abort", true},
      {"PROMPT", true, {}, ErrorAnswer::Ignore, "PROMPT", false},
      {"PROMPT", false, Choice::Yes, ErrorAnswer::Retry, "PROMPT", false},
      {"PROMPT", false, Choice::YesToAll, ErrorAnswer::Retry, "RETRY", false},
      {"PROMPT", false, Choice::No, ErrorAnswer::Ignore, "PROMPT", false},
      {"PROMPT", false, Choice::NoToAll, ErrorAnswer::Ignore, "IGNORE", false},
      {"PROMPT", false, Choice::Cancel, ErrorAnswer::Abort, "PROMPT", true},
  };
  for (const auto& c : cases) {
    vars.Put("NATIVE_ERROR", c.policy);
    vars.Put("KUVO_IsCancelled", "FALSE");
    surroundings.silent = c.silent;
    user.errors.clear();
    // Answers are refilled only when a prompt is expected, so a case that must not prompt has
    // nothing queued of its own; the prompt count below checks it asked nothing.
    if (c.answer) user.answers = {*c.answer};
    EXPECT_EQ(run.ErrorPolicy("Access is denied.\r\rC:\\x"), c.expected) << c.policy;
    EXPECT_EQ(vars.Get("NATIVE_ERROR"), c.policyAfter) << c.policy;
    EXPECT_EQ(IsTrue(vars.Get("KUVO_IsCancelled")), c.cancelled) << c.policy;
    EXPECT_EQ(user.errors.size(), c.answer ? 1u : 0u) << "never a prompt in a silent run or with a set policy";
    if (c.answer) {
      // The prompt is the message, two \r and the question.
      EXPECT_EQ(user.errors[0], "Access is denied.\r\rC:\\x\r\rWould you like to try again?");
    }
  }
}

TEST_F(PoliciesTest, AutomaticRetriesEndInAnAbort) {
  // With RETRY and at most 3 automatic retries, the first three calls answer Retry after one pause
  // each. The fourth gives up, marking the run cancelled with Failure as the cause. The ASSERT
  // bounds the loop at 100 so a policy that never stops fails instead of hanging.
  vars.Put("NATIVE_ERROR", "RETRY");
  engine.maxAutomaticRetries = 3;
  int retries = 0;
  run.ResetRetries();
  while (run.ErrorPolicy("Disk full") == ErrorAnswer::Retry) ASSERT_LT(++retries, 100);
  EXPECT_EQ(retries, 3);
  EXPECT_EQ(machine.pauses, 3);
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "TRUE");
  EXPECT_EQ(engine.stopCause, StopCause::Failure);

  // A cancel ends the retries at once.
  vars.Put("KUVO_IsCancelled", "FALSE");
  run.ResetRetries();
  // A stop request on the worker comes before the retry policy: Abort on the first call, with
  // UserCancel as the cause.
  worker.stop = true;
  EXPECT_EQ(run.ErrorPolicy("Disk full"), ErrorAnswer::Abort);
  EXPECT_EQ(engine.stopCause, StopCause::UserCancel);
}

TEST_F(PoliciesTest, OverwritePolicyWeighsVersionsDatesAndOptions) {
  FileVersion v1{1, 0, 0, 0}, v2{2, 0, 0, 0};
  // Columns are: policy, NATIVE_OVERWRITE_OLDER, source and target versions, silent, answer,
  // expected answer and policy afterwards. OLDER TRUE lets ALWAYS or a Yes put an older v1 over a
  // newer v2. With FALSE, ALWAYS replaces only a newer source (v2 over v1). Equal versions are
  // kept without a prompt, even under PROMPT.
  const struct {
    const char* policy;
    const char* older;
    std::optional<FileVersion> source, target;
    bool silent;
    std::optional<Choice> answer;
    OverwriteAnswer expected;
    const char* policyAfter;
  } cases[] = {
      {"PROMPT", "FALSE", v1, v1, false, {}, OverwriteAnswer::Keep, "PROMPT"},  // same version, no prompt
      {"NEVER", "TRUE", v2, v1, false, {}, OverwriteAnswer::Keep, "NEVER"},
      {"ALWAYS", "TRUE", v1, v2, false, {}, OverwriteAnswer::Replace, "ALWAYS"},
      {"ALWAYS", "FALSE", v2, v1, false, {}, OverwriteAnswer::Replace, "ALWAYS"},
      {"ALWAYS", "FALSE", v1, v2, false, {}, OverwriteAnswer::Keep, "ALWAYS"},
      {"PROMPT", "FALSE", v2, v1, false, Choice::YesToAll, OverwriteAnswer::Replace, "ALWAYS"},
      {"PROMPT", "FALSE", v2, v1, false, Choice::NoToAll, OverwriteAnswer::Keep, "NEVER"},
      {"PROMPT", "FALSE", v2, v1, false, Choice::No, OverwriteAnswer::Keep, "PROMPT"},
      {"PROMPT", "TRUE", v1, v2, false, Choice::Yes, OverwriteAnswer::Replace, "PROMPT"},
      {"PROMPT", "FALSE", v2, v1, false, Choice::Cancel, OverwriteAnswer::Cancel, "PROMPT"},
      // Silent runs never ask: newer replaces, older stays.
      {"PROMPT", "FALSE", v2, v1, true, {}, OverwriteAnswer::Replace, "PROMPT"},
      {"PROMPT", "TRUE", v1, v2, true, {}, OverwriteAnswer::Keep, "PROMPT"},
  };
  for (const auto& c : cases) {
    // Both files are re-added at the same paths for each case, so each case sees only its own
    // versions. The last argument is the file date, shown as "day N" in prompts.
    machine.AddFile("D:\\src.dll", "new", c.source, 5);
    machine.AddFile("C:\\App\\t.dll", "old", c.target, 5);
    vars.Put("NATIVE_OVERWRITE", c.policy);
    vars.Put("NATIVE_OVERWRITE_OLDER", c.older);
    surroundings.silent = c.silent;
    user.overwrites.clear();
    if (c.answer) user.answers = {*c.answer};
    EXPECT_EQ(run.OverwritePolicy("D:\\src.dll", "C:\\App\\t.dll"), c.expected) << c.policy << " " << c.older;
    EXPECT_EQ(vars.Get("NATIVE_OVERWRITE"), c.policyAfter);
    EXPECT_EQ(user.overwrites.size(), c.answer ? 1u : 0u);
  }
  // A missing target is replaced without a prompt, under the PROMPT policy and silent flag the
  // last case left.
  EXPECT_EQ(run.OverwritePolicy("D:\\src.dll", "C:\\App\\missing.dll"), OverwriteAnswer::Replace);
}

TEST_F(PoliciesTest, OverwritePromptShowsBothFiles) {
  machine.AddFile("D:\\src.dll", "new", FileVersion{2, 1, 0, 7}, 9);
  // A target without version information prints as <no version information>. Dates 9 and 3 print
  // as day 9 and day 3.
  machine.AddFile("C:\\App\\t.dll", "old", std::nullopt, 3);
  user.answers = {Choice::No};
  run.OverwritePolicy("D:\\src.dll", "C:\\App\\t.dll");
  ASSERT_EQ(user.overwrites.size(), 1u);
  EXPECT_EQ(user.overwrites[0],
            "C:\\App\\t.dll\r\rOld file version: <no version information>\rOld file date: day 3\r\r"
            "New file version: 2.1.0.7\rNew file date: day 9\r\rWould you like to overwrite this file?");
}

}  // namespace
}  // namespace qm::native::testing
