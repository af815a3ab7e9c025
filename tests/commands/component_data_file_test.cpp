#include "commands/component_data_file.h"

#include <gtest/gtest.h>

#include "commands/component_data.h"

namespace qm {
namespace {

ComponentData Sample() {
  ComponentData data;
  data.lists[ComponentData::kComponents] = {"KUVO-PREDEF-COMPONENT", "Program", "Program\\Help"};
  data.lists[ComponentData::kStates] = {"TRUE", "TRUE", "FALSE"};
  data.lists[ComponentData::kDeleted] = {};
  data.lists[ComponentData::kHidden] = {"Program\\Help"};
  data.lists[ComponentData::kLocked] = {"Program"};
  data.lists[ComponentData::kSpace] = {"KUVO-PREDEF-COMPONENT", "0", "Program", "100"};
  data.folders = {"C:\\Program Files\\Demo\\", "TRUE", "Demo"};
  data.sourceFolder = "C:\\MEDIA~1\\";
  data.settings = {{"COLOR", "blue"}, {"KUVO64WOW", "x64"}, {"OVERRIDECACHE", ""}, {"NATIVE_ENGINE", "FALSE"}};
  return data;
}

void ExpectSame(const ComponentData& a, const ComponentData& b) {
  EXPECT_EQ(a.listsRead, b.listsRead);
  EXPECT_EQ(a.lists, b.lists);
  EXPECT_EQ(a.folders, b.folders);
  EXPECT_EQ(a.sourceFolder, b.sourceFolder);
  EXPECT_EQ(a.settings, b.settings);
}

TEST(ComponentDataFileTest, LayoutOfAWrittenFile) {
  EXPECT_EQ(FormatComponentData(Sample()),
            "KUVO-PREDEF-COMPONENT\r\nProgram\r\nProgram\\Help\r\n$\r\n"
            "TRUE\r\nTRUE\r\nFALSE\r\n$\r\n"
            "$\r\n"
            "Program\\Help\r\n$\r\n"
            "Program\r\n$\r\n"
            "KUVO-PREDEF-COMPONENT\r\n0\r\nProgram\r\n100\r\n$\r\n"
            "C:\\Program Files\\Demo\\\r\nTRUE\r\nDemo\r\n"
            "C:\\MEDIA~1\\\r\n"
            "COLOR\r\nblue\r\nKUVO64WOW\r\nx64\r\nOVERRIDECACHE\r\n\r\nNATIVE_ENGINE\r\nFALSE\r\n");
  ExpectSame(ParseComponentData(FormatComponentData(Sample())), Sample());
}

TEST(ComponentDataFileTest, AwkwardValuesComeBackWithoutShiftingLaterSections) {
  struct Case {
    const char* what;
    std::string value;
    std::string settingReadBack;  // a CR LF pair in a setting reads back as "$NEWLINE$"
  } cases[] = {
      {"CR LF", "one\r\ntwo", "one$NEWLINE$two"},
      {"lone LF", "one\ntwo", "one\ntwo"},
      {"lone CR", "one\rtwo", "one\rtwo"},
      {"LF CR", "\n\r", "\n\r"},
      {"only breaks", "\r\n\r\n", "$NEWLINE$$NEWLINE$"},
      {"trailing CR", "end\r", "end\r"},
      {"a lone dollar", "$", "$"},
      {"dollars", "$$", "$$"},
      {"a reference", "$NEWLINE$", "$NEWLINE$"},
      {"empty", "", ""},
      {"blanks", "  padded  ", "  padded  "},
      {"high bytes", "caf\xE9 \xFF", "caf\xE9 \xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComponentData data = Sample();
    for (auto& list : data.lists) list.insert(list.begin() + (list.empty() ? 0 : 1), c.value);
    data.folders[1] = c.value;
    data.sourceFolder = c.value;
    data.settings.insert(data.settings.begin(), {c.value, c.value});
    ComponentData read = ParseComponentData(FormatComponentData(data));
    ComponentData expected = data;
    expected.settings[0].second = c.settingReadBack;
    ExpectSame(read, expected);
  }
}

TEST(ComponentDataFileTest, AcceptsLfAndLoneCrLineEnds) {
  ComponentData data = Sample();
  std::string text = FormatComponentData(data);
  std::string lf, cr;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    lf += text[i];
    cr += text[i] == '\n' ? '\r' : text[i];
  }
  ExpectSame(ParseComponentData(lf), data);
  ExpectSame(ParseComponentData(cr), data);
}

// Every prefix of a file reads without failing, and reads exactly what lies complete
// before the cut.
TEST(ComponentDataFileTest, FileCutShortIsReadAsFarAsItIsComplete) {
  ComponentData data = Sample();
  std::string text = FormatComponentData(data);
  std::vector<std::string> lines;  // each line with its end
  for (size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end + 2 - start));
  }
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    ComponentData read = ParseComponentData(text.substr(0, cut));
    for (size_t i = 0; i < read.listsRead; ++i) EXPECT_EQ(read.lists[i], data.lists[i]) << "cut at " << cut;
    for (size_t i = read.listsRead; i < ComponentData::kListCount; ++i)
      EXPECT_TRUE(read.lists[i].empty()) << "a list cut short was taken; cut at " << cut;
    ASSERT_LE(read.folders.size(), 3u);
    for (size_t i = 0; i + 1 < read.folders.size(); ++i) EXPECT_EQ(read.folders[i], data.folders[i]);
    if (read.sourceFolder) {
      EXPECT_EQ(read.folders.size(), 3u);
    }
    ASSERT_LE(read.settings.size(), data.settings.size());
    for (size_t i = 0; i + 1 < read.settings.size(); ++i) EXPECT_EQ(read.settings[i], data.settings[i]);
  }
  // Cut exactly after whole lines, the reading stops at known places.
  struct Case {
    size_t wholeLines;
    size_t listsRead;
    size_t folders;
    bool sourceFolder;
    size_t settings;
  } cases[] = {
      {0, 0, 0, false, 0},  {3, 0, 0, false, 0},  {4, 1, 0, false, 0},  {8, 2, 0, false, 0},
      {17, 5, 0, false, 0}, {18, 6, 0, false, 0}, {20, 6, 2, false, 0}, {21, 6, 3, false, 0},
      {22, 6, 3, true, 0},  {23, 6, 3, true, 0},  {24, 6, 3, true, 1},
      {lines.size(), 6, 3, true, 4},
  };
  for (const Case& c : cases) {
    std::string prefix;
    for (size_t i = 0; i < c.wholeLines; ++i) prefix += lines[i];
    ComponentData read = ParseComponentData(prefix);
    EXPECT_EQ(read.listsRead, c.listsRead) << c.wholeLines << " lines";
    EXPECT_EQ(read.folders.size(), c.folders) << c.wholeLines << " lines";
    EXPECT_EQ(read.sourceFolder.has_value(), c.sourceFolder) << c.wholeLines << " lines";
    EXPECT_EQ(read.settings.size(), c.settings) << c.wholeLines << " lines";
  }
}

TEST(ComponentDataFileTest, KeepingModeKeepsTheExistingListsOnlyWhenIntact) {
  ComponentData existing = Sample();
  existing.lists[ComponentData::kComponents] = {"Old"};
  existing.lists[ComponentData::kStates] = {"TRUE"};
  std::string existingText = FormatComponentData(existing);

  ComponentData current = Sample();
  current.folders[0] = "D:\\New\\";
  current.settings[0].second = "red";

  struct Case {
    const char* what;
    std::optional<std::string> file;
    bool full;
    const char* firstComponent;
  } cases[] = {
      {"full ignores the file", existingText, true, "KUVO-PREDEF-COMPONENT"},
      {"keeping, file intact", existingText, false, "Old"},
      {"keeping, no file", std::nullopt, false, "KUVO-PREDEF-COMPONENT"},
      {"keeping, file cut inside the lists", existingText.substr(0, 30), false, "KUVO-PREDEF-COMPONENT"},
      {"keeping, empty file", std::string(), false, "KUVO-PREDEF-COMPONENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComponentData written = ParseComponentData(ComposeDataFile(current, c.file, c.full));
    EXPECT_EQ(written.listsRead, 6u);
    EXPECT_EQ(written.lists[ComponentData::kComponents].front(), c.firstComponent);
    // Everything after the lists always comes from the current run.
    EXPECT_EQ(written.folders, current.folders);
    EXPECT_EQ(written.settings, current.settings);
  }
  // Kept lists are copied unchanged, byte for byte.
  std::string kept = ComposeDataFile(current, existingText, false);
  size_t listsEnd = existingText.find("$\r\nC:\\");
  EXPECT_EQ(kept.substr(0, listsEnd), existingText.substr(0, listsEnd));
}

}  // namespace
}  // namespace qm
