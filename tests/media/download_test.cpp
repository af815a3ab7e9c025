/*
 * Tests of the web media download: a single pass of DownloadPass run on a fake worker over fake
 * transports and files, and the retry loop DownloadWithRetries driven by a scripted pass and fake
 * prompts. Pass tests check which URLs are requested, what lands in the target file, how a digest
 * mismatch is handled and when the HTTP client takes over. Loop tests check how many passes run
 * between questions and which settings later passes carry.
 */
#include "media/download.h"

#include <gtest/gtest.h>

#include "fake_media.h"

namespace qm::media {
namespace {

using testing::FakeMediaFiles;
using testing::FakePrompts;

struct PassFixture : ::testing::Test, testing::FakeMedia {
  // Runs the pass inside the fake worker pool so progress reports and cancels go through
  // WorkerControl; the result is captured from the lambda.
  bool Pass(const DownloadJob& job) {
    bool ok = false;
    workers.Run({"thyTimer", [&](WorkerControl& control) { ok = DownloadPass(job, transports, mode, files, control); }},
                "Win32", true);
    return ok;
  }
  // An empty digest leaves the downloaded content unchecked, as in the first test.
  static DownloadJob Job(std::vector<std::string> urls, std::string digest = "") {
    DownloadJob job;
    job.urls = std::move(urls);
    job.target = "c:\\cache\\WEB1.7zip";
    job.digest = std::move(digest);
    job.caption = "Downloading Web Media: WEB1";
    return job;
  }
};

TEST_F(PassFixture, TriesTheUrlsInTurnUntilOneGivesTheArchive) {
  transports.served["http://b/WEB1.7zip"] = "archive";
  // The third URL is never requested, because the second one already gave the archive.
  EXPECT_TRUE(Pass(Job({"http://a/WEB1.7zip", "http://b/WEB1.7zip", "http://c/WEB1.7zip"})));
  EXPECT_EQ(transports.requests,
            (std::vector<std::string>{"light http://a/WEB1.7zip resume=1", "light http://b/WEB1.7zip resume=1"}));
  EXPECT_EQ(files.Content("c:\\cache\\WEB1.7zip"), "archive");
  // The progress reports carry the caption, a line break and the transport's text.
  ASSERT_FALSE(workers.reports.empty());
  EXPECT_EQ(workers.reports.back(), "Downloading Web Media: WEB1\rhalf|50");
}

TEST_F(PassFixture, AnArchiveThatIsNotTheRecordedOneCountsAsFailed) {
  transports.served["http://a/x"] = "tampered";
  transports.served["http://b/x"] = "archive";
  // The first URL's content fails the digest, so that URL is forgotten and the next one is tried.
  EXPECT_TRUE(Pass(Job({"http://a/x", "http://b/x"}, FakeMediaFiles::DigestOf("archive"))));
  EXPECT_EQ(transports.forgotten, std::vector<std::string>{"http://a/x"});
  EXPECT_EQ(files.Content("c:\\cache\\WEB1.7zip"), "archive");

  transports.served["http://b/x"] = "tampered too";
  EXPECT_FALSE(Pass(Job({"http://a/x", "http://b/x"}, FakeMediaFiles::DigestOf("archive"))));
  EXPECT_FALSE(files.FileExists("c:\\cache\\WEB1.7zip")) << "a wrong archive is not left to resume from";
}

// Once the light transport is missing, the mode switches for good: a later pass still uses the
// HTTP client.
TEST_F(PassFixture, MissingSystemFunctionsHandTheUrlToTheHttpClientForGood) {
  transports.lightAvailable = false;
  transports.served["http://a/x"] = "archive";
  EXPECT_TRUE(Pass(Job({"http://a/x"})));
  EXPECT_TRUE(mode.HttpClient());
  transports.lightAvailable = true;
  EXPECT_TRUE(Pass(Job({"http://a/x"})));
  EXPECT_EQ(transports.requests, (std::vector<std::string>{"http http://a/x resume=1", "http http://a/x resume=1"}));
}

TEST_F(PassFixture, NothingToFetchFailsAtOnce) {
  EXPECT_FALSE(Pass(Job({})));
  DownloadJob job = Job({"http://a/x"});
  job.target.clear();
  transports.served["http://a/x"] = "archive";
  EXPECT_FALSE(Pass(job));
  EXPECT_TRUE(transports.requests.empty());
}

// One progress report triggers the cancel, so the second URL is never requested.
TEST_F(PassFixture, ACancelStopsThePass) {
  transports.served["http://a/x"] = "archive";
  workers.cancelAfterReports = 1;
  EXPECT_FALSE(Pass(Job({"http://a/x", "http://b/x"})));
  EXPECT_EQ(transports.requests.size(), 1u);
}

// The loop around the passes, with passes that fail a given number of times.
struct LoopFixture : ::testing::Test {
  FakePrompts prompts;
  TransportMode mode;
  DownloadSettings settings;
  int failures = 0;
  bool cancelled = false;
  std::vector<std::string> passes;  // "resume=<0|1> proxy=<server>"

  std::optional<std::string> Run(bool silent) {
    DownloadLoop loop;
    loop.runPass = [&](const DownloadJob& job) {
      passes.push_back(std::string("resume=") + (job.settings.resume ? "1" : "0") + " proxy=" +
                       job.settings.proxyServer);
      // Fails while failures is still positive: with failures = 4, passes one to four fail and the
      // fifth succeeds.
      return failures-- <= 0;
    };
    loop.cancelled = [&] { return cancelled; };
    loop.silent = silent;
    loop.retryDelayMs = 0;
    return DownloadWithRetries(DownloadJob{}, settings, loop, prompts, mode);
  }
};

TEST_F(LoopFixture, AFewPassesWithoutAskingThenAPersonDecides) {
  failures = 4;
  prompts.downloadAnswers = {DownloadPrompts::Retry::NewCopy};
  // A result without an error means the loop ended with a successful pass.
  EXPECT_FALSE(Run(false));
  // The new copy starts with the first pass after the answer; the next passes
  // of that row continue it.
  EXPECT_EQ(passes, (std::vector<std::string>{"resume=1 proxy=", "resume=1 proxy=", "resume=1 proxy=",
                                              "resume=0 proxy=", "resume=1 proxy="}));
  EXPECT_EQ(prompts.asked, std::vector<std::string>{"download"});
  EXPECT_FALSE(settings.resume);
}

TEST_F(LoopFixture, APersonMayRetryAsOftenAsTheyLike) {
  failures = 3 * 5;
  prompts.downloadAnswers.assign(5, DownloadPrompts::Retry::Resume);
  EXPECT_FALSE(Run(false));
  EXPECT_EQ(prompts.asked.size(), 5u);
  // Each of the 5 answers buys another row of three passes: 3 + 5 × 3 = 18 is cut short because
  // the sixteenth pass is the first to succeed.
  EXPECT_EQ(passes.size(), 16u);
}

TEST_F(LoopFixture, GivingUpSilenceAndCancelEndWithTheDownloadError) {
  failures = 100;
  // With no answers left, the fake prompt gives up after the first row of three passes.
  auto error = Run(false);  // the form answers "give up"
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to download installation data from the web");
  EXPECT_EQ(passes.size(), 3u);

  passes.clear();
  prompts.asked.clear();
  EXPECT_TRUE(Run(true));
  EXPECT_EQ(passes.size(), 3u);
  EXPECT_TRUE(prompts.asked.empty()) << "a silent run asks nobody";

  passes.clear();
  cancelled = true;
  EXPECT_TRUE(Run(false));
  EXPECT_EQ(passes.size(), 1u);
  EXPECT_TRUE(prompts.asked.empty()) << "a cancel is not answered with a retry form";
}

// In HTTP client mode the question is about the proxy, and the entered server is used by the next
// pass and kept in the settings.
TEST_F(LoopFixture, TheHttpClientAsksWithTheProxySettings) {
  mode.SwitchToHttpClient();
  failures = 3;
  prompts.proxyAnswers = {true};
  prompts.proxyToEnter.proxyServer = "proxy.local";
  EXPECT_FALSE(Run(false));
  EXPECT_EQ(prompts.asked, std::vector<std::string>{"proxy"});
  EXPECT_EQ(passes.back(), "resume=1 proxy=proxy.local");
  EXPECT_EQ(settings.proxyServer, "proxy.local");
}

}  // namespace
}  // namespace qm::media
