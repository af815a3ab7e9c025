#include "commands/ansi_case.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(AnsiCaseTest, Cp1252Pairs) {
  struct Case {
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"abc xyz 019", "ABC XYZ 019"},
      {"\xE0\xE9\xF6\xFE", "\xC0\xC9\xD6\xDE"},  // Latin-1 letters
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // the letters of the 0x80 row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252Upper(c.lower), c.upper) << c.lower;
    EXPECT_EQ(Cp1252Lower(c.upper), c.lower) << c.upper;
  }
  // No single-byte partner: sharp s, micro sign, the signs between the letters.
  EXPECT_EQ(Cp1252Upper("\xDF\xB5\xF7"), "\xDF\xB5\xF7");
  EXPECT_EQ(Cp1252Lower("\xD7"), "\xD7");
}

TEST(AnsiCaseTest, KeepsLengthAndEmbeddedNul) {
  std::string text("a\0b", 3);
  EXPECT_EQ(ToUpperAnsi(text), std::string("A\0B", 3));
  EXPECT_EQ(ToLowerAnsi(std::string("A\0B", 3)), text);
}

// The system's conversion (the Windows build runs on code page 1252) must agree
// with the table the portable build uses, byte for byte.
TEST(AnsiCaseTest, SystemConversionMatchesTheCodePage1252Table) {
  for (int c = 1; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    EXPECT_EQ(ToUpperAnsi(one), Cp1252Upper(one)) << "upper of byte " << c;
    EXPECT_EQ(ToLowerAnsi(one), Cp1252Lower(one)) << "lower of byte " << c;
  }
}

}  // namespace
}  // namespace qm
