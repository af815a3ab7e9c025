// The engine's client of zyr.lib (linked as a load-time import): its texts,
// callback answers and the start-up extraction.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "archive/archive_texts.h"
#include "archive/zyr_client.h"
#include "test_support.h"

namespace qm::archive {
namespace {

namespace fs = std::filesystem;
using test::CompareTrees;
using test::CorpusDir;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// ListingErrorText(1003) returns this text. Junk files, a wrong password and a missing password on
// encrypted headers all end with it.
const char kCannotOpen[] = "The archive cannot be opened: unsupported archive or incorrect password";

// Builds archives/<name>.7z under the corpus folder. Tests call it only after SetUp has checked
// that the folder is set.
std::string Archive(const std::string& name) { return (CorpusDir() / "archives" / (name + ".7z")).string(); }

class ZyrClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here stops every test before it can build a path from an empty corpus folder.
    if (CorpusDir().empty()) GTEST_SKIP() << "QM_ARCHIVE_CORPUS is not set (run through ctest)";
  }
};

TEST_F(ZyrClientTest, ListsNamesOrGivesTheErrorText) {
  ScratchDir work("client_list");
  WriteFile(work.path() / "junk.7z", "this is no archive");
  struct Case {
    std::string archive;
    std::string password;
    bool ok;
    std::string errorText;
  };
  // A missing file and an unreadable one give different texts. A wrong password and no password on
  // encrypted headers both give kCannotOpen.
  const Case cases[] = {
      {Archive("lzma2_solid"), "", true, ""},
      {Archive("aes_headers"), "Secret", true, ""},
      {(work.path() / "missing.7z").string(), "", false, "The archive file was not found"},
      {(work.path() / "junk.7z").string(), "", false, kCannotOpen},
      {Archive("aes_headers"), "wrong", false, kCannotOpen},
      {Archive("aes_headers"), "", false, kCannotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive + " / " + c.password);
    ArchiveListResult r = ArchiveList(c.archive, c.password);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.errorText, c.errorText);
    // A listing gives names exactly when it succeeds, so a failure never comes with a partial name
    // list.
    EXPECT_EQ(r.names.empty(), !c.ok);
  }
  ArchiveListResult r = ArchiveList(Archive("lzma2_solid"), "");
  // Listed names use backslashes between folders, even in the native build.
  EXPECT_NE(std::find(r.names.begin(), r.names.end(), "mixed\\docs\\readme.txt"), r.names.end());
}

TEST_F(ZyrClientTest, WrongPasswordGivesTheSameTextWhetherHeadersOrOnlyDataAreEncrypted) {
  // The engine retries on exactly this text.
  for (const char* name : {"aes_headers", "aes_data", "aes_nonsolid"}) {
    SCOPED_TRACE(name);
    ScratchDir out("client_pw");
    // The two trailing flags are the replace-existing answer and the keep-folders choice, both on
    // here, as the comment further down explains. Headers-only, data-only and non-solid encryption
    // must all map to one text, because the engine retries on it.
    ArchiveExtractResult r = ArchiveExtract(Archive(name), "wrong", out.str(), nullptr, true, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, kCannotOpen);
    // 1003 is the code behind kCannotOpen, as ListingErrorText(1003) shows below.
    EXPECT_EQ(r.lastCode, 1003u);
  }
}

TEST_F(ZyrClientTest, ExtractsWithProgressAndTheCallersFlags) {
  ScratchDir out("client_extract");
  uint64_t lastDone = 0, lastTotal = 0;
  int calls = 0;
  ArchiveExtractResult r = ArchiveExtract(
      Archive("aes_bcj2"), "Secret", out.str(),
      [&](const std::string& name, uint64_t done, uint64_t total) {
        EXPECT_FALSE(name.empty());
        // done never goes backwards between calls. The lambda keeps the last value to check the
        // next one.
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++calls;
        return true;
      },
      true, true);
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.lastCode, 0u);
  EXPECT_GT(calls, 0);
  // The last report has done equal to total, so a progress bar would end full.
  EXPECT_EQ(lastDone, lastTotal);
  for (const std::string& diff : CompareTrees(CorpusDir() / "expected/aes_bcj2", out.path())) ADD_FAILURE() << diff;

  // Answer flag off: existing files are kept. Library flag off: no folders.
  ScratchDir flat("client_flat");
  WriteFile(flat.path() / "readme.txt", "keep me");
  // Both flags off: the existing readme.txt must survive, and files from nested folders land
  // directly in flat.
  r = ArchiveExtract(Archive("lzma2_nonsolid"), "", flat.str(), nullptr, false, false);
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(ReadFile(flat.path() / "readme.txt"), "keep me");
  // bottom.txt sits at the top of flat even though it has folders in the archive.
  EXPECT_TRUE(fs::exists(flat.path() / "bottom.txt"));
  EXPECT_FALSE(fs::exists(flat.path() / "mixed"));

  // Answer flag on: they are replaced.
  r = ArchiveExtract(Archive("lzma2_nonsolid"), "", flat.str(), nullptr, true, false);
  ASSERT_TRUE(r.ok) << r.errorText;
  // With the answer flag on, the flattened readme.txt now holds the archive's
  // mixed/docs/readme.txt.
  EXPECT_EQ(ReadFile(flat.path() / "readme.txt"), ReadFile(CorpusDir() / "expected/lzma2_nonsolid/mixed/docs/readme.txt"));
}

TEST_F(ZyrClientTest, StoppedOrFailingProgressEndsTheExtraction) {
  ScratchDir out("client_stop");
  // A progress callback that returns false stops the work. Extraction errors read "#" plus the
  // code, here 1004.
  ArchiveExtractResult r = ArchiveExtract(
      Archive("lzma2_small_window"), "", out.str(), [](const std::string&, uint64_t, uint64_t) { return false; }, true,
      true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "#1004");
  EXPECT_EQ(r.lastCode, 1004u);

  // An exception thrown from the callback does not escape ArchiveExtract. Its message becomes
  // errorText instead.
  r = ArchiveExtract(
      Archive("lzma2_small_window"), "", out.str(),
      [](const std::string&, uint64_t, uint64_t) -> bool { throw std::runtime_error("progress window is gone"); }, true,
      true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "progress window is gone");
}

TEST_F(ZyrClientTest, FailedExtractionsReportHashAndCode) {
  ScratchDir work("client_codes");
  std::string damaged = ReadFile(Archive("lzma2_solid"));
  // XOR-ing one byte in the middle damages the packed data, and extraction reports code 1005 as
  // "#1005".
  damaged[damaged.size() / 2] ^= 0x55;
  WriteFile(work.path() / "damaged.7z", damaged);
  ArchiveExtractResult r = ArchiveExtract((work.path() / "damaged.7z").string(), "", (work.path() / "out").string(),
                                          nullptr, true, true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "#1005");

  // The first hostile archive is refused with 1002, which ListingErrorText names as an illegal
  // path.
  r = ArchiveExtract(CorpusDir().string() + "/hostile/hostile_01.7z", "", (work.path() / "out2").string(), nullptr,
                     true, true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "#1002");
}

TEST_F(ZyrClientTest, TextsCanBeReplaced) {
  // The texts are process-wide state. The original set is restored before the checks below, and
  // later tests expect the English texts.
  ArchiveErrorTexts original = GetArchiveErrorTexts();
  ArchiveErrorTexts translated = original;
  translated.notFound = "Archiv nicht gefunden";
  SetArchiveErrorTexts(translated);
  // The replaced notFound text shows up at once in a listing of a missing archive.
  EXPECT_EQ(ArchiveList(CorpusDir().string() + "/no such archive.7z", "").errorText, "Archiv nicht gefunden");
  SetArchiveErrorTexts(original);
  EXPECT_EQ(ListingErrorText(1001), "The archive file was not found");
  EXPECT_EQ(ListingErrorText(1002), "Illegal path used in a wildcard expression");
  EXPECT_EQ(ListingErrorText(1003), kCannotOpen);
  EXPECT_EQ(ListingErrorText(1006), "General failure opening archive");
  // 1007 has no wording of its own in extraction, so it falls back to the "#" form.
  EXPECT_EQ(ExtractionErrorText(1007), "#1007");
}

TEST_F(ZyrClientTest, ExtractsResourcesOverwritingWithFolders) {
  ScratchDir out("client_resources");
  // ExtractResources must overwrite this stale file without asking; the tree comparison fails if
  // "stale" is still there.
  WriteFile(out.path() / "mixed" / "random.bin", "stale");
  ResourceExtractResult r = ExtractResources(Archive("lzma2_solid"), out.str());
  ASSERT_TRUE(r.ok) << r.errorText;
  for (const std::string& diff : CompareTrees(CorpusDir() / "expected/lzma2_solid", out.path())) ADD_FAILURE() << diff;

  // A destination that does not exist yet, given with a trailing backslash as
  // the engine's folder values are.
  r = ExtractResources(Archive("lzma2_solid"), out.str() + "\\new folder\\deeper\\");
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_TRUE(fs::exists(out.path() / "new folder" / "deeper" / "mixed" / "docs" / "readme.txt"));

  r = ExtractResources(CorpusDir().string() + "/none.7z", out.str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "The archive file was not found");
  // An encrypted archive: start-up has no password to give.
  r = ExtractResources(Archive("aes_headers"), out.str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, kCannotOpen);
}

}  // namespace
}  // namespace qm::archive
