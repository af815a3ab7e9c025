/*
 * Checks that the builder packs a support folder into a 7z resource archive with every file and
 * folder, sorted, with the right contents, and compressed. The same names and contents must give
 * the same bytes whatever the times, permissions or write order. No folder gives a valid empty
 * archive, and a missing folder gives an error and no file. The header must be plain or packed
 * with a coder the engine's reader decodes. ReadArchive reads the result back through libarchive,
 * and 7zz serves as a second reader when installed.
 */
#include "builder/resource_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <map>

#include "builder/diagnostics.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Entry name -> content, read back with libarchive; folders map to "<dir>".
std::map<std::string, std::string> ReadArchive(const fs::path& path) {
  // Read in a UTF-8 locale, or libarchive cannot give non-ASCII names.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // uselocale changes only this thread's locale. The previous one is put back, and the new one
  // freed, once reading ends.
  locale_t previous = uselocale(utf8);
  std::map<std::string, std::string> entries;
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  // 10240 is the block size libarchive reads the file in.
  EXPECT_EQ(archive_read_open_filename(a, path.c_str(), 10240), ARCHIVE_OK) << archive_error_string(a);
  archive_entry* entry;
  int r;
  while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    std::string name = archive_entry_pathname(entry);
    // Folder entries may end in "/". Dropping it keeps keys such as "images/none" matching the
    // expected map.
    if (!name.empty() && name.back() == '/') name.pop_back();
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      entries[name] = "<dir>";
      continue;
    }
    std::string content;
    char buffer[4096];
    la_ssize_t got;
    while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
    // The read loop ends on 0 at the end of an entry, or on a negative value when reading failed.
    EXPECT_EQ(got, 0) << archive_error_string(a);
    entries[name] = content;
  }
  // The header loop must end at ARCHIVE_EOF, not on an error partway through.
  EXPECT_EQ(r, ARCHIVE_EOF) << archive_error_string(a);
  archive_read_free(a);
  uselocale(previous);
  freelocale(utf8);
  return entries;
}

// The folder covers a large compressible file of 20003 bytes, an empty file, a name with a
// non-ASCII UTF-8 character, and an empty nested folder.
void FillSupportFolder(const fs::path& folder) {
  WriteFile(folder / "welcome.dfm", "object Form1: TForm1\nend\n");
  WriteFile(folder / "welcome.dfm.zyrf", "rules");
  WriteFile(folder / "lang" / "Deutsch.txt", std::string(20000, 'x') + "end");
  WriteFile(folder / "empty.txt", "");
  WriteFile(folder / "caf\xC3\xA9.txt", "accent");
  fs::create_directories(folder / "images" / "none");
}

TEST(ResourceArchive, HoldsEveryFileAndFolderSorted) {
  TempFolder tmp;
  FillSupportFolder(tmp / "support");
  // Folders are entries of their own, listed before their contents in plain byte order, with "/"
  // as separator.
  EXPECT_EQ(ResourceEntries(tmp / "support"),
            (std::vector<std::string>{"caf\xC3\xA9.txt", "empty.txt", "images", "images/none", "lang",
                                      "lang/Deutsch.txt", "welcome.dfm", "welcome.dfm.zyrf"}));

  WriteResourceArchive(tmp / "support", tmp / "setup.res");
  std::map<std::string, std::string> expected = {
      {"caf\xC3\xA9.txt", "accent"},
      {"empty.txt", ""},
      {"images", "<dir>"},
      {"images/none", "<dir>"},
      {"lang", "<dir>"},
      {"lang/Deutsch.txt", std::string(20000, 'x') + "end"},
      {"welcome.dfm", "object Form1: TForm1\nend\n"},
      {"welcome.dfm.zyrf", "rules"},
  };
  std::map<std::string, std::string> got = ReadArchive(tmp / "setup.res");
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [name, content] : expected) {
    ASSERT_TRUE(got.count(name)) << name << " is missing";
    EXPECT_TRUE(got[name] == content) << name << ": " << got[name].size() << " bytes, expected " << content.size();
  }
  // The archive stays under 2000 bytes although Deutsch.txt alone holds 20003, which it can only
  // do if the content is compressed.
  EXPECT_LT(fs::file_size(tmp / "setup.res"), 2000u) << "the content is not compressed";
}

TEST(ResourceArchive, SameContentGivesTheSameBytes) {
  TempFolder tmp;
  FillSupportFolder(tmp / "a");
  WriteResourceArchive(tmp / "a", tmp / "a.res");
  // Same names and contents, written later and in another order, with other times.
  FillSupportFolder(tmp / "b");
  // An older modification time and narrower permissions on folder b must not change a single byte
  // of the archive.
  fs::last_write_time(tmp / "b" / "welcome.dfm", fs::file_time_type::clock::now() - std::chrono::hours(100));
  fs::permissions(tmp / "b" / "empty.txt", fs::perms::owner_read | fs::perms::owner_write);
  WriteResourceArchive(tmp / "b", tmp / "b.res");
  EXPECT_EQ(ReadFile(tmp / "a.res"), ReadFile(tmp / "b.res"));
}

TEST(ResourceArchive, WithoutSupportFolderTheArchiveIsEmptyButValid) {
  TempFolder tmp;
  // An empty path means there is no support folder.
  WriteResourceArchive({}, tmp / "setup.res");
  EXPECT_TRUE(ReadArchive(tmp / "setup.res").empty());
  // The first six bytes must match the signature the test spells out, so the file is still a 7z
  // archive.
  EXPECT_EQ(ReadFile(tmp / "setup.res").substr(0, 6), "7z\xBC\xAF\x27\x1C");
}

// libarchive packs the header with the files' method once there are a few entries.
// The header must stay plain or packed with a method the engine's reader decodes:
// LZMA, or LZMA2 (which its reader needs for the files anyway).
TEST(ResourceArchive, HeaderIsPlainOrPackedWithLzma) {
  // Both a single file and 12 files are tried, since libarchive packs the header only once there
  // are a few entries.
  for (int files : {1, 12}) {
    TempFolder tmp;
    for (int i = 0; i < files; ++i) WriteFile(tmp / "support" / ("f" + std::to_string(i) + ".txt"), "text");
    WriteResourceArchive(tmp / "support", tmp / "setup.res");
    const std::string bytes = ReadFile(tmp / "setup.res");
    ASSERT_GT(bytes.size(), 32u);
    uint64_t offset = 0, size = 0;
    // Bytes 12 to 19 and 20 to 27 are read as little-endian 64-bit values: where the header
    // starts, counted from the end of the 32-byte start block, and how long it is.
    for (int i = 7; i >= 0; --i) {
      offset = offset << 8 | static_cast<unsigned char>(bytes[12 + i]);
      size = size << 8 | static_cast<unsigned char>(bytes[20 + i]);
    }
    // The header must lie wholly inside the file before it is sliced out.
    ASSERT_LE(32 + offset + size, bytes.size());
    const std::string header = bytes.substr(32 + offset, size);
    ASSERT_FALSE(header.empty());
    const char kHeader = 0x01, kEncodedHeader = 0x17;
    // A header that is not encoded must start with the plain header byte; otherwise its coder is
    // inspected.
    if (header[0] != kEncodedHeader) {
      EXPECT_EQ(header[0], kHeader) << files << " files";
      continue;
    }
    // kFolder, one folder, not external, one coder; then the coder's flags (id size,
    // 0x20 for properties) and its id.
    const size_t folder = header.find(std::string("\x0B\x01\x00\x01", 4));
    ASSERT_NE(folder, std::string::npos) << files << " files: the header is not packed in one simple folder";
    const std::string coder = header.substr(folder + 4, 4);
    // The coder must be one of the two accepted byte sequences, the first by its full four bytes
    // and the second by its first two.
    EXPECT_TRUE(coder == std::string("\x23\x03\x01\x01", 4) || coder.substr(0, 2) == "\x21\x21")
        << files << " files: the header is packed with another method";
  }
}

TEST(ResourceArchive, MissingFolderIsAnError) {
  TempFolder tmp;
  // A missing support folder throws, and no partial archive is left behind.
  EXPECT_THROW(WriteResourceArchive(tmp / "nope", tmp / "setup.res"), BuildError);
  EXPECT_FALSE(fs::exists(tmp / "setup.res"));
}

// 7-Zip itself as the oracle: it lists the files, the archive tests sound, and the
// method is LZMA2, which the engine's reader is guaranteed to handle.
TEST(ResourceArchive, SevenZipListsAndTestsIt) {
  // The test is skipped rather than failed on machines without 7zz.
  if (!test::HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
  TempFolder tmp;
  FillSupportFolder(tmp / "support");
  WriteResourceArchive(tmp / "support", tmp / "setup.res");
  std::string out;
  ASSERT_EQ(test::RunCommand("7zz t " + (tmp / "setup.res").string(), out), 0) << out;
  EXPECT_NE(out.find("Everything is Ok"), std::string::npos) << out;
  ASSERT_EQ(test::RunCommand("7zz l -slt " + (tmp / "setup.res").string(), out), 0) << out;
  for (const char* name : {"Path = welcome.dfm\n", "Path = lang/Deutsch.txt\n", "Path = images/none\n",
                           "Path = empty.txt\n", "Method = LZMA2"})
    EXPECT_NE(out.find(name), std::string::npos) << name << " missing in:\n" << out;
  // Plain LZMA is listed as "LZMA:" while LZMA2 is listed as "LZMA2", so this search finds only
  // plain LZMA.
  EXPECT_EQ(out.find("Method = LZMA:"), std::string::npos) << "files must be LZMA2-compressed:\n" << out;
}

}  // namespace
}  // namespace qm::builder
