#include "bootstrap/bootstrap_texts.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

std::string Block(const std::string& tag) {
  std::string block;
  for (int i = 1; i <= kBootstrapTextCount; ++i) block += tag + std::to_string(i) + "\r\n";
  return block;
}

class BootstrapTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetBootstrapTexts(); }
};

TEST_F(BootstrapTextsTest, Defaults) {
  EXPECT_EQ(BootstrapText(2), "Setup resource not found");
  EXPECT_EQ(BootstrapText(23), "Quillmere Wizard");
  EXPECT_EQ(BootstrapText(126), "<no version information>");
  EXPECT_EQ(BootstrapText(0), "");
  EXPECT_EQ(BootstrapText(127), "");
}

TEST_F(BootstrapTextsTest, LanguageTableBlocks) {
  std::string table = Block("en") + "German\r\n" + Block("de") + "French\r\n" + Block("fr");
  ReadLanguageTable(table, "german");
  EXPECT_EQ(BootstrapText(2), "de2");
  ResetBootstrapTexts();
  ReadLanguageTable(table, "Japanese");  // no block: the last one stays in effect
  EXPECT_EQ(BootstrapText(2), "fr2");
  ResetBootstrapTexts();
  ReadLanguageTable(Block("only"), "German");
  EXPECT_EQ(BootstrapText(126), "only126");
  // Entries 91 to 111 are read and dropped.
  EXPECT_EQ(BootstrapText(100), "");
}

TEST_F(BootstrapTextsTest, EmptyTableKeepsDefaults) {
  ReadLanguageTable("", "English");
  EXPECT_EQ(BootstrapText(3), "Setup resource decompression failure");
}

TEST(LanguageNamesTest, Table) {
  EXPECT_EQ(LanguageIdOf("german"), 1031);
  EXPECT_EQ(LanguageIdOf("PORTUGESE (BRAZIL)"), 1046);
  EXPECT_EQ(LanguageIdOf("Klingon"), 1033);
  EXPECT_EQ(LanguageNameOf(3082), "Spanish");
  EXPECT_EQ(LanguageNameOf(3079), "");
}

}  // namespace
}  // namespace qm
