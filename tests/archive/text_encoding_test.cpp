// UTF-16 <-> UTF-8: names and passwords of the native build pass through here.
#include <gtest/gtest.h>

#include "archive/text_encoding.h"

namespace qm::archive {
namespace {

// Each sample must come back unchanged from UTF-16 to UTF-8 and back, with exact still true. The
// set covers the empty string, 1-, 2-, 3- and 4-byte UTF-8 forms, and the edge values U+07FF,
// U+0800 and U+FFFF.
TEST(TextEncodingTest, RoundTripsEveryPlane) {
  const std::u16string texts[] = {u"", u"plain", u"caf\u00e9", u"\u20ac100", u"\u4e2d\u6587", u"\U0001F600 emoji",
                                  u"\uFFFD", u"\u07FF\u0800\uFFFF"};
  for (const std::u16string& t : texts) {
    bool exact = false;
    std::string utf8 = Utf16ToUtf8(t, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(Utf8ToUtf16(utf8), t);
  }
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(TextEncodingTest, MalformedInputBecomesReplacementCharacters) {
  bool exact = true;
  // A lone low surrogate 0xDC00 becomes one U+FFFD (EF BF BD in UTF-8), clears exact, and leaves
  // the following 'x' as it was.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"x", &exact), "\xEF\xBF\xBDx");
  EXPECT_FALSE(exact);
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xC3", u"\uFFFD"},                  // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"a\x80z", u"a\uFFFDz"},
  };
  // In the UTF-8 direction each byte of a rejected sequence gives its own U+FFFD, so the overlong
  // pair gives two and the four-byte value past U+10FFFF gives four. Valid neighbours such as the
  // 'a' and 'z' around a stray 0x80 are kept.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
}

}  // namespace
}  // namespace qm::archive
