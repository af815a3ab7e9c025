/*
 * Writes sample files into web media archives with WriteWebMediaArchive, with and without a
 * password, as one solid block or in 64 KiB blocks. Each archive is then read back by the external
 * 7zz tool and by the archive library. BlockFiles writes the file contents to a temp folder and
 * pairs each stored name with its source, so every extracted file can be compared byte for byte
 * with its source. The second test checks that the library lists an encrypted archive only with
 * the right password.
 */
#include "builder/web_media_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "archive/zyr_api.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::HaveProgram;
using test::ReadFile;
using test::RunCommand;
using test::TempFolder;
using test::WriteFile;

std::string Noise(size_t size) {
  // The fixed seed gives the same noise on every run. Random bytes barely compress, so the
  // 300000-byte file fills blocks of its own.
  std::mt19937 random(7);
  std::string data(size, '\0');
  // Only the low byte of each 32-bit draw is kept by the cast.
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

// A block's files: text, an empty file, a name beyond ASCII, and noise.
std::vector<ArchiveEntry> BlockFiles(const TempFolder& tmp) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"WEB1\\app.txt", "the application\n"},
      {"WEB1\\docs\\readme.txt", std::string(30000, 'r')},
      {"WEB1\\empty.txt", ""},
      {"WEB1\\docs\\caf\xC3\xA9.txt", "accent"},
      {"WEB1\\noise.bin", Noise(300000)},
  };
  std::vector<ArchiveEntry> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    // Each content goes into its own file, in0 to in4, so the name stored in the archive stays
    // apart from the path the bytes are read from.
    fs::path source = tmp / ("in" + std::to_string(i));
    WriteFile(source, files[i].second);
    entries.push_back({files[i].first, source});
  }
  return entries;
}

// This is passed where the archive library takes a password callback; it writes nothing into the
// buffer and returns 0.
int NoMorePasswords(char*, uint32_t) { return 0; }

// One solid block, or blocks of 64 KiB: the small files share the first, the
// noise gets the second.
TEST(WebMediaArchive, SevenZipAndTheArchiveLibraryReadWhatIsWritten) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
  TempFolder tmp;
  std::vector<ArchiveEntry> entries = BlockFiles(tmp);
  for (const auto& [password, blockSize] : {std::pair<std::string, uint64_t>{"", 0}, {"secret", 0}, {"", 64 << 10},
                                            {"secret", 64 << 10}}) {
    // The tag keeps each combination's files apart, for example "secret65536" for a password with
    // 64 << 10 = 65536-byte blocks.
    const std::string tag = password + std::to_string(blockSize);
    SCOPED_TRACE(tag);
    fs::path archive = tmp / ("block" + tag + ".7zip");
    WrittenArchive written = WriteWebMediaArchive(entries, archive, password, blockSize);
    EXPECT_EQ(written.size, fs::file_size(archive));
    std::string output;
    std::string sha;
    ASSERT_EQ(RunCommand("sha256sum '" + archive.string() + "'", sha), 0);
    // sha256sum prints the 64 hex digits first, so only those are compared with the reported
    // digest.
    EXPECT_EQ(sha.substr(0, 64), written.sha256);

    fs::path out = tmp / ("out" + tag);
    ASSERT_EQ(RunCommand("7zz x -y -p'" + password + "' -o'" + out.string() + "' '" + archive.string() + "'", output), 0)
        << output;
    for (const ArchiveEntry& entry : entries) {
      std::string name = entry.name;
      // Stored names use backslashes, and the extracted files sit in folders, so each name is
      // turned into a path before reading.
      std::replace(name.begin(), name.end(), '\\', '/');
      EXPECT_TRUE(ReadFile(out / name) == ReadFile(entry.source)) << name << " with password [" << password << "]";
    }
    ASSERT_EQ(RunCommand("7zz l -slt -p'" + password + "' '" + archive.string() + "'", output), 0) << output;
    EXPECT_NE(output.find("LZMA2"), std::string::npos) << output;
    EXPECT_NE(output.find("Solid = +"), std::string::npos) << output;
    // A block size of 0 must give a single block; 64 KiB must give exactly two.
    EXPECT_NE(output.find(blockSize == 0 ? "Blocks = 1\n" : "Blocks = 2\n"), std::string::npos) << output;
    fs::path ours = tmp / ("ours" + tag);
    // The expected return of 1 marks success; on failure the library's last error code is printed.
    ASSERT_EQ(ExtractArchive(archive.c_str(), ZYR_EXTRACT_ALL, ours.c_str(), nullptr, ZYR_MODE_FULL_PATHS,
                             password.c_str(), NoMorePasswords, nullptr, nullptr, nullptr),
              1)
        << GetLastArchiveError();
    for (const ArchiveEntry& entry : entries) {
      std::string name = entry.name;
      std::replace(name.begin(), name.end(), '\\', '/');
      EXPECT_TRUE(ReadFile(ours / name) == ReadFile(entry.source)) << name;
    }
    if (!password.empty()) {
      // output still holds the -slt listing from above, which names the encryption method.
      EXPECT_NE(output.find("7zAES"), std::string::npos) << output;
      // The names are encrypted too: nothing is listed without the password.
      EXPECT_NE(RunCommand("7zz l -p'wrong' '" + archive.string() + "'", output), 0);
      EXPECT_EQ(output.find("app.txt"), std::string::npos) << output;
    }
  }
}

TEST(WebMediaArchive, TheArchiveLibraryListsItWithThePasswordOnly) {
  TempFolder tmp;
  fs::path archive = tmp / "block.7zip";
  WriteWebMediaArchive(BlockFiles(tmp), archive, "secret");
  ZYR_ENTRY* entries = nullptr;
  uint32_t count = 0;
  // Given the right password, the call fills entries and count and returns a handle that must be
  // closed.
  ZYR_HANDLE listing =
      OpenListArchive(archive.c_str(), 0, NoMorePasswords, nullptr, nullptr, nullptr, "secret", &entries, &count);
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(count, 5u);
  // The first listed entry is the first one written, with its backslashes kept.
  EXPECT_STREQ(entries[0].name, "WEB1\\app.txt");
  CloseListArchive(listing);
  EXPECT_EQ(OpenListArchive(archive.c_str(), 0, NoMorePasswords, nullptr, nullptr, nullptr, "wrong", &entries, &count),
            nullptr);
  // A wrong password yields no handle, and the failure is recorded as the library's last error.
  EXPECT_EQ(GetLastArchiveError(), static_cast<uint32_t>(ZYR_ERROR_CANNOT_OPEN));
}

}  // namespace
}  // namespace qm::builder
