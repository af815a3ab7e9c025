/*
 * Tests reading text files line by line, the read position kept between successive reads of files,
 * and the content built when a line is added to a file. LineReader is driven at several chunk
 * sizes so that line ends, byte-order marks and UTF-16 units fall across reads. OpenTextFile keeps
 * one open file and its position; reaching the end, reading another path or closing that path
 * makes the next read start from the top. AddTextLine returns either the new file content or a
 * refusal.
 */
#include <gtest/gtest.h>

#include "commands/text_file_reader.h"
#include "commands/text_file_writer.h"
#include "fake_file_platform.h"
#include "script/script_error.h"

namespace qm {
namespace {

using testing::FakeFilePlatform;

// Every line of content, read with streams that hand out 1, 2, 3 and many bytes at
// a time (line ends and byte-order marks split between reads).
std::vector<std::vector<std::string>> LinesAtEveryChunkSize(const std::string& content) {
  std::vector<std::vector<std::string>> results;
  // The last size holds each test file in one read, while 1 to 3 bytes split CRLF pairs, marks and
  // UTF-16 units between reads.
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{1} << 16}) {
    FakeFilePlatform fs;
    fs.readChunk = chunk;
    fs.AddFile("C:\\f.txt", content);
    LineReader reader(fs.OpenRead("C:\\f.txt"), fs);
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
    // Once Next returns false the reader must report its end, so a false return is never an
    // unnoticed read failure.
    EXPECT_TRUE(reader.AtEnd());
    results.push_back(lines);
  }
  return results;
}

TEST(LineReaderTest, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  // CR, LF and CRLF each end a line, a final line end adds no empty line, a UTF-8 mark is dropped,
  // an embedded nul is kept, and UTF-16 in either byte order is narrowed, with characters outside
  // the code page becoming "?".
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\rthree\r\n\r\nfive", {"one", "two", "three", "", "five"}},
      {"\r\n", {""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\xEF\xBB\xBFwith mark\r\nsecond", {"with mark", "second"}},
      {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
      // UTF-16 in both byte orders, characters of the code page and beyond it.
      {std::string("\xFF\xFEh\0\xE9\0\r\0\n\0\x3A\x26!\0", 14), {"h\xE9", "?!"}},
      {std::string("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
      // A surrogate pair is one character.
      {std::string("\xFF\xFE\x3D\xD8\x00\xDEx\0", 8), {"?x"}},
  };
  for (const Case& c : cases)
    for (const auto& lines : LinesAtEveryChunkSize(c.content)) EXPECT_EQ(lines, c.lines) << c.content;
}

TEST(LineReaderTest, AnEndlessLineIsARunTimeError) {
  FakeFilePlatform fs;
  // A file longer than kMaxReadText with no line end makes the first Next throw rather than grow
  // the line without bound.
  fs.AddFile("C:\\big.bin", std::string(kMaxReadText + 10, 'x'));
  LineReader reader(fs.OpenRead("C:\\big.bin"), fs);
  std::string line;
  EXPECT_THROW(reader.Next(line), ScriptError);
}

// The state machine of successive reads.
struct ReadCase {
  const char* path;
  bool readAll;
  bool hasText;
  const char* text;
  bool endOfFile;
};

// Runs the reads in order against one OpenTextFile, comparing text only when a read should have
// some, and labels each failure with its read index.
void Expect(FakeFilePlatform& fs, OpenTextFile& open, const std::vector<ReadCase>& reads) {
  for (size_t i = 0; i < reads.size(); ++i) {
    const ReadCase& r = reads[i];
    OpenTextFile::Step step = open.Read(fs, r.path, r.readAll);
    EXPECT_EQ(step.hasText, r.hasText) << "read " << i;
    if (r.hasText) {
      EXPECT_EQ(step.text, r.text) << "read " << i;
    }
    EXPECT_EQ(step.endOfFile, r.endOfFile) << "read " << i;
  }
}

TEST(OpenTextFileTest, SuccessiveReadsAndStartingAgain) {
  FakeFilePlatform fs;
  fs.AddFile("C:\\three.txt", "one\r\ntwo\r\nthree\r\n");
  fs.AddFile("C:\\other.txt", "x\ny\n");
  fs.AddFile("C:\\empty.txt", "");
  OpenTextFile open;
  // End of file is reported on the read that returns the last line, and the next read starts over;
  // a read-all returns the rest from the current position joined by "$NEWLINE$" and ends the file;
  // an empty or missing file gives no text and end of file.
  Expect(fs, open,
         {
             {"C:\\three.txt", false, true, "one", false},
             {"C:\\THREE.TXT", false, true, "two", false},  // the same file, whatever the case
             {"C:\\three.txt", false, true, "three", true},
             {"C:\\three.txt", false, true, "one", false},  // after the end: from the start
             {"C:\\other.txt", false, true, "x", false},    // another path closes the first
             {"C:\\three.txt", false, true, "one", false},
             {"C:\\three.txt", true, true, "two$NEWLINE$three", true},
             {"C:\\three.txt", true, true, "one$NEWLINE$two$NEWLINE$three", true},
             {"C:\\empty.txt", false, false, "", true},
             {"C:\\missing.txt", false, false, "", true},
         });
  // The failed open of the missing file leaves no path recorded.
  EXPECT_TRUE(open.Path().empty());
}

TEST(OpenTextFileTest, WritingTheOpenFileMakesTheNextReadStartAgain) {
  FakeFilePlatform fs;
  fs.AddFile("C:\\f.txt", "a\nb\nc\n");
  OpenTextFile open;
  Expect(fs, open, {{"C:\\f.txt", false, true, "a", false}, {"C:\\f.txt", false, true, "b", false}});
  // Closing by path ignores case and resets the position; closing another path leaves the open
  // file and its position alone.
  open.CloseIfOpen("c:\\F.txt");
  Expect(fs, open, {{"C:\\f.txt", false, true, "a", false}});
  open.CloseIfOpen("C:\\other.txt");
  Expect(fs, open, {{"C:\\f.txt", false, true, "b", false}});
}

TEST(AddTextLineTest, LinesOfTheFileAndTheNewLine) {
  struct Case {
    std::optional<std::string> existing;
    std::string text;
    bool prepend;
    std::string content;
  };
  // Any mix of line ends in the existing file is rewritten as CRLF, every line, the new one
  // included, ends with CRLF, a missing or empty file gets just the new line, a line break inside
  // the new text stays, and prepending keeps a UTF-8 mark at the very front.
  const Case cases[] = {
      {std::nullopt, "only", true, "only\r\n"},
      {std::nullopt, "only", false, "only\r\n"},
      {std::nullopt, "", false, "\r\n"},
      {"a\r\nb\r\n", "c", false, "a\r\nb\r\nc\r\n"},
      {"a\r\nb\r\n", "c", true, "c\r\na\r\nb\r\n"},
      {"a\nb\rc", "d", false, "a\r\nb\r\nc\r\nd\r\n"},
      {"", "x", false, "x\r\n"},
      {"a\r\n", "two\r\nlines", true, "two\r\nlines\r\na\r\n"},
      {"\xEF\xBB\xBF" "a\r\n", "first", true, "\xEF\xBB\xBF" "first\r\na\r\n"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> existing;
    if (c.existing) existing = *c.existing;
    TextFileEdit edit = AddTextLine(existing, c.text, c.prepend);
    EXPECT_EQ(edit.refusal, "");
    EXPECT_EQ(edit.content, c.content) << c.existing.value_or("<none>") << " + " << c.text;
  }
}

TEST(AddTextLineTest, RefusesWhatIsNotEightBitText) {
  // Content with either UTF-16 mark, and content that is not text, is refused with a non-empty
  // reason.
  for (std::string_view content : {std::string_view("\xFF\xFEh\0i\0", 6), std::string_view("\xFE\xFF\0h", 4),
                                    std::string_view("MZ\x90\0\x03", 5)}) {
    TextFileEdit edit = AddTextLine(content, "line", false);
    EXPECT_FALSE(edit.refusal.empty());
  }
}

}  // namespace
}  // namespace qm
