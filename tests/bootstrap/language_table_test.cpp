#include "bootstrap/language_table.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// One block: text i reads tag + i.
std::string Block(const std::string& tag, int lines = kBootstrapTextCount) {
  std::string block;
  for (int i = 1; i <= lines; ++i) block += tag + std::to_string(i) + "\r\n";
  return block;
}

BootstrapTextSet BuiltIn() {
  BootstrapTextSet texts;
  for (int i = 1; i <= kBootstrapTextCount; ++i) texts[static_cast<size_t>(i - 1)] = BuiltInBootstrapText(i);
  return texts;
}

TEST(LanguageTableTest, TheUsersBlockOrElseTheLastOneStays) {
  const std::string table = Block("en") + "German\r\n" + Block("de") + "French\n" + Block("fr");
  struct Case {
    const char* user;
    const char* text2;
  } cases[] = {
      {"German", "de2"},
      {"GERMAN", "de2"},
      {"French", "fr2"},
      {"English", "fr2"},  // the unnamed block is not English by name: the last block stays
      {"Japanese", "fr2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyLanguageTable(BuiltIn(), table, c.user)[1], c.text2) << c.user;
}

TEST(LanguageTableTest, LinesEndAtCrLfCrOrLf) {
  std::string block;
  for (int i = 1; i <= kBootstrapTextCount; ++i) block += "t" + std::to_string(i) + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\n" : "\r\n");
  BootstrapTextSet texts = ApplyLanguageTable(BuiltIn(), block, "English");
  EXPECT_EQ(texts[0], "t1");
  EXPECT_EQ(texts[2], "t3");
  EXPECT_EQ(texts[125], "t126");
}

TEST(LanguageTableTest, UnusedEntriesAreReadAndDropped) {
  BootstrapTextSet texts = ApplyLanguageTable(BuiltIn(), Block("x"), "English");
  EXPECT_EQ(texts[89], "x90");
  EXPECT_EQ(texts[90], "") << "entry 91";
  EXPECT_EQ(texts[110], "") << "entry 111";
  EXPECT_EQ(texts[111], "x112");
}

TEST(LanguageTableTest, ABlockCutOffByTheEndKeepsWhatItHolds) {
  // The named block ends after 40 texts: those replace the first block's, the
  // rest of the first block stays.
  BootstrapTextSet texts = ApplyLanguageTable(BuiltIn(), Block("en") + "German\r\n" + Block("de", 40), "German");
  EXPECT_EQ(texts[39], "de40");
  EXPECT_EQ(texts[40], "en41");
  EXPECT_EQ(texts[125], "en126");
  // A first block cut off replaces only its texts; the built-in ones stay.
  texts = ApplyLanguageTable(BuiltIn(), Block("en", 3), "German");
  EXPECT_EQ(texts[2], "en3");
  EXPECT_EQ(texts[3], "Setup database not found");
  // A name line at the very end is a block without texts.
  texts = ApplyLanguageTable(BuiltIn(), Block("en") + "German\r\n", "German");
  EXPECT_EQ(texts[1], "en2");
}

TEST(LanguageTableTest, AnEmptyTableLeavesTheTexts) {
  EXPECT_EQ(ApplyLanguageTable(BuiltIn(), "", "German"), BuiltIn());
}

TEST(LanguageTableTest, ReadingPublishesTheTextsInEffect) {
  ReadLanguageTable(Block("en") + "German\r\n" + Block("de"), "german");
  EXPECT_EQ(BootstrapText(126), "de126");
  ResetBootstrapTexts();
}

TEST(LanguageTableTest, AFormattedTableReadsBack) {
  BootstrapTextSet german = BuiltIn(), french = BuiltIn();
  german[1] = "Setup-Ressource nicht gefunden";
  french[1] = "Ressource d'installation introuvable";
  std::string table = FormatLanguageTable({{"", BuiltIn()}, {"German", german}, {"French", french}});
  EXPECT_EQ(ApplyLanguageTable(BuiltIn(), table, "German"), german);
  EXPECT_EQ(ApplyLanguageTable(BuiltIn(), table, "French"), french);
  EXPECT_EQ(ApplyLanguageTable(BuiltIn(), table, "Greek"), french);
  EXPECT_EQ(ApplyLanguageTable(french, FormatLanguageTable({{"", BuiltIn()}}), "Greek"), BuiltIn());
}

}  // namespace
}  // namespace qm
