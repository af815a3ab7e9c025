// Extraction of every archive of the corpus, compared with what 7zz extracts.
#include <gtest/gtest.h>

#include <string>

#include "archive/zyr_api.h"
#include "test_support.h"

namespace qm::archive {
namespace {

namespace fs = std::filesystem;
using test::CompareTrees;
using test::CorpusDir;
using test::ScratchDir;

// An empty password is given for the archives that are not encrypted.
struct CorpusCase {
  const char* archive;
  const char* password;
};

// Each name stands for archives/<name>.7z in the corpus, and for the tree under expected/<name>
// that the extraction is compared with.
const CorpusCase kCorpus[] = {
    {"lzma2_solid", ""},      {"lzma2_nonsolid", ""},     {"lzma", ""},         {"lzma_eos", ""},
    {"lzma_props", ""},       {"lzma2_props", ""},        {"lzma_small_window", ""},
    {"lzma2_small_window", ""}, {"lzma2_blocks", ""},     {"copy", ""},         {"deflate", ""},
    {"plain_headers", ""},    {"bcj", ""},                {"bcj2", ""},         {"bcj2_nonsolid", ""},
    {"arm64", ""},            {"delta", ""},              {"aes_data", "Secret"}, {"aes_headers", "Secret"},
    {"aes_bcj2", "Secret"},   {"aes_nonsolid", "Secret"}, {"only_empty", ""},
    {"arm", ""},              {"armt", ""},               {"ppc", ""},          {"sparc", ""},
    {"ia64", ""},             {"riscv", ""},              {"bzip2", ""},        {"bzip2_blocks", ""},
    {"ppmd", ""},           {"ppmd_o2", ""},      {"ppmd_o8_tight", ""},
    {"ppmd_o16", ""},         {"ppmd_o32_tight", ""},     {"sfx", ""},          {"many_blocks", ""},
};

class CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CorpusDir().empty()) GTEST_SKIP() << "QM_ARCHIVE_CORPUS is not set (run through ctest)";
  }
};

TEST_F(CorpusTest, ExtractsEveryArchiveLikeTheReferenceTool) {
  for (const CorpusCase& c : kCorpus) {
    SCOPED_TRACE(c.archive);
    // Each archive gets its own output folder, so files left by one extraction cannot satisfy the
    // comparison for the next.
    ScratchDir out(c.archive);
    const std::string archive = (CorpusDir() / "archives" / (std::string(c.archive) + ".7z")).string();
    // ExtractArchive returns 1 on success. An ASSERT inside the loop ends the whole test, so the
    // archives after a failing one are not tried.
    ASSERT_EQ(ExtractArchive(archive.c_str(), ZYR_EXTRACT_ALL, out.str().c_str(), nullptr, ZYR_MODE_FULL_PATHS,
                             c.password, nullptr, nullptr, nullptr, nullptr),
              1)
        << "error " << GetLastArchiveError();
    // CompareTrees returns one description per difference, and each becomes its own failure so
    // that all differences are reported.
    for (const std::string& diff : CompareTrees(CorpusDir() / "expected" / c.archive, out.path())) ADD_FAILURE() << diff;
  }
}

// Signatures in a self-extracting program's stub whose start header is intact
// but whose next header lies beyond the file or fails its CRC are passed over
// for the archive after them.
TEST_F(CorpusTest, SelfExtractorSignaturesThatLeadNowhereAreSkipped) {
  ScratchDir out("sfx_decoys");
  const std::string archive = (CorpusDir() / "sfx" / "decoys.exe").string();
  ASSERT_EQ(ExtractArchive(archive.c_str(), ZYR_EXTRACT_ALL, out.str().c_str(), nullptr, ZYR_MODE_FULL_PATHS, "",
                           nullptr, nullptr, nullptr, nullptr),
            1)
      << "error " << GetLastArchiveError();
  // The archive found after the decoy signatures must extract to the same tree as lzma2_solid.
  for (const std::string& diff : CompareTrees(CorpusDir() / "expected" / "lzma2_solid", out.path())) ADD_FAILURE() << diff;
}

}  // namespace
}  // namespace qm::archive
