/*
 * Drives Provision directly over the fakes, one call per media folder, and checks the cache
 * folders, markers, prompts and requests left behind. A fixture rebuilds the script variables, the
 * served archive and the block before each case. State that must last across calls, such as the
 * previous data folder, local archives that failed and the download settings, lives in run. The
 * cases cover web blocks fetched or found beside the setup, digest checks, retries and cancels,
 * moving the cache with ALLUSERS, the file map that places archive entries elsewhere, offline
 * media copied from the setup, and keeping a copy of the archive.
 */
#include "media/provision.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fake_media.h"
#include "media/scrambled_password.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "script_text.h"

namespace qm::media {
namespace {

using testing::FakeMediaFiles;
using testing::FakePrompts;

constexpr const char* kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const std::string kAllUsersData = std::string("c:\\all\\") + kRevision + "\\";
const std::string kUserData = std::string("c:\\user\\") + kRevision + "\\";
const std::string kUrl = "http://media.example/WEB1.7zip";

// Provisioning over the fakes: the run's cache base is c:\all\ or c:\user\ by
// ALLUSERS, the setup lies in c:\setup\, and the web media block WEB1 is
// served at kUrl as an archive of two files in its top folder WEB1\.
struct ProvisionTest : ::testing::Test, testing::FakeMedia {
  qm::testing::TestScript source;
  CompiledScript script;
  // Carried between Provision calls; Reset clears its remembered folders and settings, and Load
  // sets its block.
  MediaRun run;
  bool silent = false;

  void SetUp() override { Reset(); }

  // A fresh start, for the tests that go through a table of cases.
  void Reset() {
    // Assigned in place because archives and transports hold a reference to files; replacing the
    // contents keeps them pointing at the fresh file system.
    files = FakeMediaFiles();
    archives.contents.clear();
    archives.extracted.clear();
    transports.served.clear();
    transports.requests.clear();
    prompts = FakePrompts();
    workers.cancelAfterReports = -1;
    workers.reports.clear();
    workers.watchdogs.clear();
    run.previousDataFolder.clear();
    run.failedLocalArchives.clear();
    run.settings = DownloadSettings();
    vars.Clear();
    silent = false;
    source = qm::testing::TestScript();
    source.layout = 2;
    source.webMediaPasswords = {"WEB1", *Scramble("pw")};
    // Empty GPOPATH and SFXPATH leave the setup folder in EXEDIR as the place searched for a local
    // archive. REVISIONCODE names the cache folder under each base.
    for (auto [name, value] : {std::pair{"REVISIONCODE", kRevision}, {"ALLUSERS", "TRUE"}, {"EXEDIR", "c:\\setup\\"},
                               {"GPOPATH", ""}, {"SFXPATH", ""}, {"SFXFILE", ""}, {"REMOVE", "FALSE"},
                               {"KUVO_COMPRESS_INSTALLER_CACHE", "TRUE"}, {"KUVO_IsCancelled", "FALSE"},
                               {"COPYWEBLOCK", ""}})
      vars.Put(name, value);
    // The archive opens with pw, the password recorded for WEB1, and holds two files under a top
    // folder named after the block.
    archives.contents["ARCHIVE-WEB1"] = {"pw", {{"WEB1\\app.exe", "app"}, {"WEB1\\docs\\readme.txt", "doc"}}};
    transports.served[kUrl] = "ARCHIVE-WEB1";
    Load();
  }
  void Load() {
    // Reparsed because the digests, file map and compiler variables of source are read from the
    // parsed script; tests that change them call Load again.
    script = ParseScript(source.Text());
    run.block = MakeWebMediaBlock(script, "WEB1", kUrl, DataFolder());
  }
  std::string DataFolder() const { return IsTrue(vars.Get("ALLUSERS")) ? kAllUsersData : kUserData; }

  // Builds a fresh context for each call, with cache bases that mirror the fixture's constants.
  // Provision returns no value on success and the error text on failure.
  std::optional<std::string> ProvisionMedia(const std::string& media) {
    MediaContext context(vars, script);
    context.silent = silent;
    context.sourceDataFolder = "c:\\setup\\data\\";
    context.cacheBase = [](bool allUsers) { return std::string(allUsers ? "c:\\all\\" : "c:\\user\\"); };
    return Provision(context, run, services, media);
  }
};

TEST_F(ProvisionTest, DownloadsExtractsAndMarksTheFolderOnce) {
  // The watchdogs start in this order, and both the media folder and the temporary extraction
  // folder are marked compressed.
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(files.Content(kAllUsersData + "WEB1\\app.exe"), "app");
  EXPECT_EQ(files.Content(kAllUsersData + "WEB1\\docs\\readme.txt"), "doc");
  EXPECT_TRUE(files.FileExists(kAllUsersData + "WEB1\\" + kRevision)) << "completion marker";
  EXPECT_FALSE(files.FileExists(kAllUsersData + "WEB1.7zip")) << "the downloaded archive goes once extracted";
  EXPECT_EQ(vars.Get("DATADIR"), kAllUsersData);
  EXPECT_EQ(workers.watchdogs, (std::vector<std::string>{"thyTimer", "thxTimer"}));
  EXPECT_TRUE(files.compressed.count(FakeMediaFiles::Key(kAllUsersData + "WEB1")));
  EXPECT_TRUE(files.compressed.count("c:\\temp\\kuvo"));

  // Also in a later run with the same cache: the marker is found.
  run.previousDataFolder.clear();
  // Clearing the previous data folder stands for a new run; the marker named after the revision
  // lets it pass without a download or an extraction.
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(transports.requests.size(), 1u);
  EXPECT_EQ(archives.extracted.size(), 1u);
}

TEST_F(ProvisionTest, AnInterruptedFolderIsEmptiedAndProvisionedAgain) {
  // A folder without the marker counts as interrupted, so its stale file is removed before
  // extracting.
  files.Put(kAllUsersData + "WEB1\\stale.txt", "old");
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_FALSE(files.FileExists(kAllUsersData + "WEB1\\stale.txt"));
  EXPECT_EQ(files.Content(kAllUsersData + "WEB1\\app.exe"), "app");
}

TEST_F(ProvisionTest, ARemovalNeedsNoMedia) {
  vars.Put("REMOVE", "TRUE");
  // With REMOVE true, neither web nor offline media are fetched and no watchdog starts.
  for (const char* media : {"WEB1\\", "OFFLINE\\"}) {
    EXPECT_FALSE(ProvisionMedia(media));
  }
  EXPECT_TRUE(transports.requests.empty());
  EXPECT_TRUE(workers.watchdogs.empty());
}

TEST_F(ProvisionTest, ALocalCopyBesideTheSetupIsUsedAndKept) {
  struct Case {
    const char* gpo;
    const char* sfx;
    std::string local;
  } cases[] = {
      {"", "", "c:\\setup\\WEB1.7zip"},
      {"", "c:\\wrapper\\", "c:\\wrapper\\WEB1.7zip"},
      {"c:\\policy\\", "c:\\wrapper\\", "c:\\policy\\WEB1.7zip"},
  };
  // A policy folder wins over a wrapper folder, which wins over the setup's own folder. The local
  // archive is extracted where it lies, and no download is made.
  for (const Case& c : cases) {
    Reset();
    vars.Put("GPOPATH", c.gpo);
    vars.Put("SFXPATH", c.sfx);
    files.Put(c.local, "ARCHIVE-WEB1");
    EXPECT_FALSE(ProvisionMedia("WEB1\\")) << c.local;
    EXPECT_TRUE(transports.requests.empty()) << c.local;
    EXPECT_EQ(archives.extracted.back(), c.local);
    EXPECT_TRUE(files.FileExists(c.local)) << "a local archive is never deleted";
    EXPECT_EQ(files.Content(kAllUsersData + "WEB1\\app.exe"), "app");
    transports.requests.clear();
  }
}

TEST_F(ProvisionTest, ALocalCopyThatFailsIsGivenUpForAFreshDownload) {
  files.Put("c:\\setup\\WEB1.7zip", "damaged");
  prompts.extractionAnswers = {MediaPrompts::ExtractionRetry::Download};
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  // The library could not open it: ten attempts without asking, then the form.
  EXPECT_EQ(archives.extracted.size(), 11u);
  EXPECT_EQ(prompts.asked, std::vector<std::string>{"extraction"});
  EXPECT_EQ(transports.requests, std::vector<std::string>{"light " + kUrl + " resume=0"});
  EXPECT_TRUE(files.FileExists("c:\\setup\\WEB1.7zip"));
  EXPECT_TRUE(run.settings.resume) << "the fresh download is for that call only";

  // Never used again in this run.
  files.ClearFolder(kAllUsersData + "WEB1", true);
  // The local copy is not tried again, so the second call extracts the archive downloaded into the
  // data folder.
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(archives.extracted.back(), kAllUsersData + "WEB1.7zip");
}

// The digest is recorded under web1. The local copy and the first mirror both hold ARCHIVE-OTHER,
// whose digest differs, so neither is extracted; only the download from the second URL matches and
// is extracted.
TEST_F(ProvisionTest, ArchivesAreCheckedAgainstTheRecordedDigest) {
  source.webMediaDigests = {"web1", FakeMediaFiles::DigestOf("ARCHIVE-WEB1")};
  Load();
  files.Put("c:\\setup\\WEB1.7zip", "ARCHIVE-OTHER");
  archives.contents["ARCHIVE-OTHER"] = {"pw", {{"WEB1\\app.exe", "evil"}}};
  transports.served["http://mirror/WEB1.7zip"] = "ARCHIVE-OTHER";
  run.block.urls = {"http://mirror/WEB1.7zip", kUrl};
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(files.Content(kAllUsersData + "WEB1\\app.exe"), "app");
  EXPECT_EQ(archives.extracted, std::vector<std::string>{kAllUsersData + "WEB1.7zip"})
      << "an archive that does not match is never extracted";
  EXPECT_EQ(transports.requests.size(), 2u);
}

TEST_F(ProvisionTest, AFailedExtractionKeepsTheDownloadForAnotherTry) {
  archives.contents["ARCHIVE-WEB1"].password = "other";  // cannot be opened: 1003
  prompts.extractionAnswers = {MediaPrompts::ExtractionRetry::Extract};
  // Ten failed tries, then the form answering Extract, one more failed try, then the form again
  // with an empty queue, which gives up.
  auto error = ProvisionMedia("WEB1\\");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to extract installation data downloaded from the web");
  EXPECT_EQ(archives.extracted.size(), 11u) << "ten in a row, the form, one more, the form";
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{"extraction", "extraction"}));
  EXPECT_TRUE(files.FileExists(kAllUsersData + "WEB1.7zip")) << "the download stays for the next try";
  EXPECT_FALSE(files.FolderExists(kAllUsersData + "WEB1")) << "a failure leaves no media folder";
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "TRUE");
}

TEST_F(ProvisionTest, SilentRunsAndCancelsEndWithTheirErrors) {
  // Silent runs never ask. A failed extraction, an unserved URL tried kPassesWithoutAsking times,
  // and a cancel after one progress report each end with their error.
  silent = true;
  archives.contents["ARCHIVE-WEB1"].password = "other";
  auto error = ProvisionMedia("WEB1\\");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to extract installation data downloaded from the web");
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), "TRUE");

  Reset();
  transports.served.clear();
  error = ProvisionMedia("WEB1\\");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to download installation data from the web");
  EXPECT_EQ(transports.requests.size(), size_t(kPassesWithoutAsking));

  Reset();
  workers.cancelAfterReports = 1;
  error = ProvisionMedia("WEB1\\");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to download installation data from the web");
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(ProvisionTest, TheCacheFollowsAllUsers) {
  // Switching ALLUSERS moves the whole cache, offline files included, from the all-users base to
  // the user base, and the all-users folder goes.
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  files.Put(kAllUsersData + "OFFLINE\\H1\\lib.dll", "lib");
  vars.Put("ALLUSERS", "FALSE");
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(vars.Get("DATADIR"), kUserData);
  EXPECT_EQ(files.Content(kUserData + "WEB1\\app.exe"), "app");
  EXPECT_EQ(files.Content(kUserData + "OFFLINE\\H1\\lib.dll"), "lib");
  EXPECT_FALSE(files.FolderExists(kAllUsersData + "WEB1"));
  EXPECT_EQ(transports.requests.size(), 1u) << "the moved folder keeps its completion marker";
}

TEST_F(ProvisionTest, AFolderHalfMovedWithTheCacheIsProvisionedAgain) {
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  // The move stops at a file in use after the completion marker went over.
  files.Put(kAllUsersData + "WEB1\\~late.txt", "late");
  // MoveTree goes in sorted key order: app.exe, docs\readme.txt, the lower-cased revision marker,
  // then ~late.txt, where it stops. So the marker is already at the user base when the move fails.
  files.inUse.insert(FakeMediaFiles::Key(kAllUsersData + "WEB1\\~late.txt"));
  vars.Put("ALLUSERS", "FALSE");
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(transports.requests.size(), 2u) << "the half-moved folder does not count as complete";
  // After the failed move the user folder is provisioned again: it holds the two files and a new
  // marker, and no ~late.txt.
  EXPECT_EQ(files.Below(kUserData + "WEB1"), (std::vector<std::string>{"app.exe", "docs\\readme.txt",
                                                                        ToLower(kRevision)}));
  EXPECT_FALSE(files.FileExists(kAllUsersData + "WEB1\\" + kRevision)) << "nor does what stayed behind";
}

TEST_F(ProvisionTest, OnlyTheFoldersOwnBlockFillsIt) {
  // The block declared last is WEB1; a command whose media are WEB2 (or a run
  // that declared no block) gets nothing, and no folder counts as complete.
  for (bool declared : {true, false}) {
    // Runs twice, once with WEB1 declared but WEB2 asked for, and once with an empty block;
    // neither run fetches, extracts or writes any file.
    Reset();
    silent = true;
    if (!declared) run.block = WebMediaBlock();
    auto error = ProvisionMedia(declared ? "WEB2\\" : "WEB1\\");
    ASSERT_TRUE(error) << declared;
    EXPECT_EQ(*error, "Unable to download installation data from the web");
    EXPECT_TRUE(transports.requests.empty());
    EXPECT_TRUE(archives.extracted.empty());
    EXPECT_TRUE(files.files.empty()) << files.files.begin()->first;
  }
}

TEST_F(ProvisionTest, AFolderIsCompleteOnlyWhenItHoldsEveryFileOfTheArchive) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> entries;
    std::set<std::string> lost;
  } cases[] = {
      {"a top folder not named after the archive", {{"OTHER\\app.exe", "app"}}, {}},
      {"a file beside the top folder", {{"WEB1\\app.exe", "app"}, {"readme.txt", "doc"}}, {}},
      {"a file the library never wrote", {{"WEB1\\app.exe", "app"}, {"WEB1\\docs\\readme.txt", "doc"}},
       {"WEB1\\docs\\readme.txt"}},
  };
  // Each case breaks one check a finished folder must pass: its top folder is named after the
  // archive, no file lies beside it, and every listed entry is present on disk.
  for (const Case& c : cases) {
    Reset();
    silent = true;
    archives.contents["ARCHIVE-WEB1"] = {"pw", c.entries, c.lost};
    auto error = ProvisionMedia("WEB1\\");
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(*error, "Unable to extract installation data downloaded from the web") << c.what;
    EXPECT_FALSE(files.FileExists(kAllUsersData + "WEB1\\" + kRevision)) << c.what;
    EXPECT_FALSE(files.FolderExists(kAllUsersData + "WEB1")) << c.what;
  }
}

TEST_F(ProvisionTest, TheFileMapPlacesFilesInTheirFolders) {
  // Triples of block, inner file and destination folder; the block name matches in either case.
  source.webMediaFileMap = {"WEB1", "app.exe", "OFFLINE\\H1\\", "web1", "app.exe", "OFFLINE\\H2\\sub\\"};
  Load();
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  // One inner file, two destinations: a copy in each.
  EXPECT_EQ(files.Content(kAllUsersData + "OFFLINE\\H1\\app.exe"), "app");
  EXPECT_EQ(files.Content(kAllUsersData + "OFFLINE\\H2\\sub\\app.exe"), "app");
  // What the map does not name keeps its place.
  EXPECT_EQ(files.Content(kAllUsersData + "WEB1\\docs\\readme.txt"), "doc");
}

TEST_F(ProvisionTest, AFileThatCannotBeMovedIsCopied) {
  source.webMediaFileMap = {"WEB1", "app.exe", "OFFLINE\\H1\\"};
  Load();
  // Extraction for the map goes through the temporary folder. When a file there cannot be moved,
  // the archive is extracted a second time and the file is copied.
  files.unmovable.insert("c:\\temp\\kuvo\\web1\\app.exe");
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_EQ(archives.extracted.size(), 2u) << "extracted again in copy mode";
  EXPECT_EQ(files.Content(kAllUsersData + "OFFLINE\\H1\\app.exe"), "app");
}

TEST_F(ProvisionTest, AMapThatLeadsOutOfItsFoldersIsRefused) {
  // Each map leads out of the cache through a parent step in the file or destination, an absolute
  // destination, or a rooted file name. Provisioning fails, and no file gets the archive's
  // content.
  for (std::vector<std::string> map : {std::vector<std::string>{"WEB1", "..\\..\\evil.exe", "OFFLINE\\"},
                                       {"WEB1", "app.exe", "..\\..\\Windows\\"},
                                       {"WEB1", "app.exe", "c:\\Windows\\"},
                                       {"WEB1", "\\app.exe", ""}}) {
    Reset();
    silent = true;
    source.webMediaFileMap = map;
    Load();
    EXPECT_TRUE(ProvisionMedia("WEB1\\")) << map[1] << " " << map[2];
    for (const auto& [path, content] : files.files) EXPECT_NE(content, "app") << path;
  }
}

TEST_F(ProvisionTest, OfflineMediaAreCopiedFromTheSetupsDataFolder) {
  struct Case {
    bool cacheSources;
    const char* sourceRoot;
    bool sourcesStay;
  } cases[] = {
      {false, "c:\\setup\\data\\", false},
      {true, "c:\\setup\\data\\", true},
      {false, "c:\\setup\\", false},  // no offline folder in data\: the setup's own folder
  };
  for (const Case& c : cases) {
    Reset();
    // CACHESOURCES false moves the offline files out of the setup, while true copies them;
    // mergemod files land at the top of the data folder.
    source.compilerVariables = {"CACHESOURCES", c.cacheSources ? "TRUE" : "FALSE"};
    Load();
    std::string root = c.sourceRoot;
    files.Put(root + "offline\\H1\\a.txt", "a");
    files.Put(root + "mergemod\\m.dll", "m");
    // The data folder exists in every case, so the third case tests it lacking an offline folder,
    // not lacking the folder itself.
    files.ForceFolder("c:\\setup\\data\\");
    EXPECT_FALSE(ProvisionMedia("OFFLINE\\")) << root;
    EXPECT_EQ(files.Content(kAllUsersData + "offline\\H1\\a.txt"), "a") << root;
    EXPECT_EQ(files.Content(kAllUsersData + "m.dll"), "m") << root;
    EXPECT_TRUE(files.FileExists(kAllUsersData + "OFFLINE\\" + kRevision)) << root;
    EXPECT_EQ(files.FileExists(root + "offline\\H1\\a.txt"), c.sourcesStay) << root;
    EXPECT_EQ(workers.watchdogs.back(), "thzTimer");
  }
}

TEST_F(ProvisionTest, AFailedOfflineCopyLeavesNoFolderAndIsNotRetried) {
  files.Put("c:\\setup\\data\\offline\\a.txt", "a");
  // A cancel after two progress reports fails the copy without a form and removes the half-made
  // OFFLINE folder.
  workers.cancelAfterReports = 2;
  auto error = ProvisionMedia("OFFLINE\\");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Unable to copy installation data to local folders");
  EXPECT_FALSE(files.FolderExists(kAllUsersData + "OFFLINE"));
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(ProvisionTest, CopyWebLockKeepsACopyOfTheArchiveWhenItDiffers) {
  struct Case {
    const char* folder;
    const char* existing;  // content of a copy there already; nullptr: none
    std::string after;
  } cases[] = {
      {"c:\\keep", nullptr, "ARCHIVE-WEB1"},
      {"c:\\keep\\", "old", "ARCHIVE-WEB1"},
      {"c:\\keep\\", "ARCHIVE-XXXX", "ARCHIVE-XXXX"},  // same size: taken as the same archive
      {"keep\\", nullptr, "<missing>"},                 // no drive or share: nothing is copied
  };
  // The folder is taken with or without a trailing backslash. An existing copy is replaced only
  // when its size differs; ARCHIVE-XXXX has the same length as ARCHIVE-WEB1, so it stays.
  for (const Case& c : cases) {
    Reset();
    vars.Put("COPYWEBLOCK", c.folder);
    if (c.existing) files.Put(WithTrailingBackslash(c.folder) + "WEB1.7zip", c.existing);
    EXPECT_FALSE(ProvisionMedia("WEB1\\")) << c.folder;
    EXPECT_EQ(files.Content(WithTrailingBackslash(c.folder) + "WEB1.7zip"), c.after) << c.folder;
  }
}

TEST_F(ProvisionTest, CompressionFollowsTheSetting) {
  vars.Put("KUVO_COMPRESS_INSTALLER_CACHE", "FALSE");
  // With compression off, neither the media folder nor the temporary folder is marked.
  EXPECT_FALSE(ProvisionMedia("WEB1\\"));
  EXPECT_TRUE(files.compressed.empty());
}

TEST_F(ProvisionTest, NoCacheFolderNoProvisioning) {
  // Without a revision code there is no cache folder, so provisioning fails before writing any
  // file.
  vars.Put("REVISIONCODE", "");
  auto error = ProvisionMedia("WEB1\\");
  ASSERT_TRUE(error);
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace qm::media
