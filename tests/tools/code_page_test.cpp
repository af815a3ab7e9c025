#include "builder/code_page.h"

#include <gtest/gtest.h>

namespace qm::builder {
namespace {

struct ConversionCase {
  int32_t codePage;
  std::string utf8;
  std::string ansi;
};

TEST(CodePage, ConvertsWhatTheCodePageHolds) {
  const ConversionCase cases[] = {
      {1252, "plain ASCII \\ | $", "plain ASCII \\ | $"},
      {1252, "caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},                       // Latin-1 range
      {1252, "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC5\xA0", "\x80 \x93q\x94 \x8A"},  // the 0x80-0x9F block
      {1252, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D"},  // bytes 1252 leaves undefined
      {1252, "", ""},
      {1251, "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8"},  // Cyrillic, through the system converter
      {1250, "\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xB3\xF3" "d\x9F"},
  };
  for (const ConversionCase& c : cases) {
    std::optional<CodePage> cp = CodePage::Open(c.codePage);
    ASSERT_TRUE(cp) << c.codePage;
    CodePage::Result r = cp->FromUtf8(c.utf8);
    EXPECT_FALSE(r.unmappableAt) << c.codePage << " \"" << c.utf8 << "\"";
    EXPECT_EQ(r.text, c.ansi) << c.codePage << " \"" << c.utf8 << "\"";
  }
}

TEST(CodePage, NamesTheFirstCharacterItCannotHold) {
  const struct {
    int32_t codePage;
    std::string utf8;
    size_t at;
  } cases[] = {
      {1252, "ab\xE4\xB8\xAD" "c", 2},            // CJK
      {1252, "\xC2\x80", 0},                       // C1 control that 1252 uses for the euro sign
      {1252, "x\xF0\x9F\x98\x80", 1},              // outside the BMP
      {1251, "ok \xE2\x82\xAC\xC3\xA9", 6},        // 1251 has the euro sign but no e-acute
  };
  for (const auto& c : cases) {
    CodePage::Result r = CodePage::Open(c.codePage)->FromUtf8(c.utf8);
    ASSERT_TRUE(r.unmappableAt) << c.codePage << " \"" << c.utf8 << "\"";
    EXPECT_EQ(*r.unmappableAt, c.at) << c.codePage << " \"" << c.utf8 << "\"";
  }
  EXPECT_EQ(DescribeCharacter("\xE4\xB8\xAD" "c"), "U+4E2D \"\xE4\xB8\xAD\"");
}

TEST(CodePage, OnlyAnsiCodePagesOpen) {
  EXPECT_FALSE(CodePage::Open(65001));
  EXPECT_FALSE(CodePage::Open(0));
  EXPECT_FALSE(CodePage::Open(-5));
  EXPECT_FALSE(CodePage::Open(99999));
  EXPECT_TRUE(CodePage::Open(932));  // double-byte code pages come from the system converter
}

TEST(CodePage, FindInvalidUtf8) {
  const struct {
    std::string text;
    std::optional<size_t> at;
  } cases[] = {
      {"", std::nullopt},
      {"ascii", std::nullopt},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
      {"ab\xE9", 2},                     // a Latin-1 byte
      {"\xC0\xAF", 0},                   // overlong "/"
      {"x\xED\xA0\x80", 1},              // a surrogate
      {"\xF4\x90\x80\x80", 0},           // above U+10FFFF
      {"\xE2\x82", 0},                   // cut short
      {"a\x80", 1},                      // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(FindInvalidUtf8(c.text), c.at) << "\"" << c.text << "\"";
}

}  // namespace
}  // namespace qm::builder
