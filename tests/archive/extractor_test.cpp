// Extraction into the local file system: files appear whole or not at all, and
// nothing is written through a link or over a folder.
#include <gtest/gtest.h>

#include <zlib.h>

#include "archive/archive_error.h"
#include "archive/extractor.h"
#include "archive/file_system.h"
#include "archive/name_codec.h"
#include "archive_builder.h"
#include "test_support.h"

namespace qm::archive {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::MakeArchive;
using test::ScratchDir;
using test::SingleFileHeader;

// `kind` is only meaningful when `ok` is false. After a successful extraction it keeps its
// default.
struct Extracted {
  bool ok = true;
  ErrorKind kind = ErrorKind::InvalidArgument;
};

// Extracts a one-file Copy archive holding `data` under `name`, with `crc`.
Extracted ExtractOne(const std::string& data, std::u16string name, uint32_t crc, const fs::path& dest) {
  Bytes packed(data.begin(), data.end());
  // Method 0x00 with no properties and a packed size equal to the data size. The header states
  // `crc` as given, so a wrong value is only found once the data has been written out.
  Bytes archive = MakeArchive(packed, SingleFileHeader({0x00, {}, packed.size(), crc, name}, packed.size()));
  Extracted result;
  try {
    ArchiveReader reader(std::make_unique<MemoryFile>(archive.data(), archive.size()), nullptr, ReaderLimits::ForThisProcess());
    auto files = CreateLocalFileSystem();
    ExtractObserver observer;
    // Only entry 0, the single file, is selected.
    ExtractEntries(reader, {0}, dest.string(), *files, SystemNameCodec(), observer, ExtractOptions());
  } catch (const ArchiveError& e) {
    result.ok = false;
    result.kind = e.kind();
  }
  return result;
}

// zlib's crc32 started from 0 gives the standard CRC-32 that the header stores. For example,
// Crc(s) ^ 1 flips the lowest bit to force a mismatch.
uint32_t Crc(const std::string& s) { return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()))); }

// Only regular files are listed, relative to `root` and with forward slashes. Folders created
// along the way are not counted, so an empty result still allows empty folders to remain.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).generic_string());
  }
  return files;
}

TEST(ExtractorTest, WritesAFileWholeOrNotAtAll) {
  ScratchDir dest("whole");
  EXPECT_TRUE(ExtractOne("complete data", u"dir/file.txt", Crc("complete data"), dest.path()).ok);
  EXPECT_EQ(test::ReadFile(dest.path() / "dir" / "file.txt"), "complete data");

  // A CRC mismatch shows only after all data went to disk: the file must go.
  ScratchDir bad("crc");
  Extracted r = ExtractOne("damaged data", u"dir/file.txt", Crc("damaged data") ^ 1, bad.path());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.kind, ErrorKind::DataError);
  // gtest evaluates the streamed message only when the check fails, so front() is called only on a
  // non-empty list.
  EXPECT_TRUE(FilesBelow(bad.path()).empty()) << FilesBelow(bad.path()).front();

  // An existing file is replaced only by a complete new one.
  ScratchDir keep("keep");
  test::WriteFile(keep.path() / "file.txt", "previous");
  // A CRC of 0 does not match "new data", so the extraction fails after writing. The checks that
  // follow show the old content untouched and no extra file left beside it.
  EXPECT_FALSE(ExtractOne("new data", u"file.txt", 0, keep.path()).ok);
  EXPECT_EQ(test::ReadFile(keep.path() / "file.txt"), "previous");
  EXPECT_EQ(FilesBelow(keep.path()), std::vector<std::string>{"file.txt"});
}

TEST(ExtractorTest, AFileInTheWayOfAFolderOrAFolderInTheWayOfAFile) {
  ScratchDir dest("inway");
  // A regular file named "dir" occupies the path where the entry's folder would be created.
  test::WriteFile(dest.path() / "dir", "a file named like the folder");
  Extracted r = ExtractOne("x", u"dir/file.txt", Crc("x"), dest.path());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.kind, ErrorKind::WriteFailed);

  // A folder occupies the path where the file "folder.txt" would be written.
  fs::create_directories(dest.path() / "folder.txt");
  r = ExtractOne("x", u"folder.txt", Crc("x"), dest.path());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.kind, ErrorKind::WriteFailed);
}

#if !defined(_WIN32)
TEST(ExtractorTest, NothingIsWrittenThroughALink) {
  ScratchDir outside("outside");
  ScratchDir dest("links");
  fs::create_directory_symlink(outside.path(), dest.path() / "linked");
  fs::create_directories(dest.path() / "real");
  fs::create_directory_symlink(outside.path(), dest.path() / "real" / "deeper");
  // Three links: a folder link at the top, one nested inside a real folder, and a file link whose
  // target outside does not exist.
  fs::create_symlink(outside.path() / "target.txt", dest.path() / "file-link.txt");
  for (std::u16string name : {u"linked/evil.txt", u"real/deeper/evil.txt", u"file-link.txt"}) {
    Extracted r = ExtractOne("evil", name, Crc("evil"), dest.path());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, ErrorKind::IllegalName);
  }
  // Nothing reached the outside folder, and the file link was neither followed nor replaced.
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_TRUE(fs::is_symlink(dest.path() / "file-link.txt"));
}
#endif

}  // namespace
}  // namespace qm::archive
