// Entry names as places below the destination: what passes, what is refused,
// and conversions to a code page that must not create separators or dots.
#include <gtest/gtest.h>

#include "archive/archive_error.h"
#include "archive/entry_names.h"
#include "archive/text_encoding.h"

namespace qm::archive {
namespace {

using Parts = std::vector<std::string>;

TEST(EntryNamesTest, AcceptsOrdinaryNames) {
  struct Case {
    std::u16string name;
    Parts parts;
  };
  const Case cases[] = {
      {u"file.txt", {"file.txt"}},
      {u"dir/sub/file.txt", {"dir", "sub", "file.txt"}},
      {u"dir\\sub\\file.txt", {"dir", "sub", "file.txt"}},
      {u".hidden", {".hidden"}},
      {u"a..b", {"a..b"}},
      {u"..a", {"..a"}},
      {u"name with blanks .txt", {"name with blanks .txt"}},
      {u"console.log", {"console.log"}},
      {u"COM10", {"COM10"}},
      {u"nul-terminated", {"nul-terminated"}},
      {u"LPT", {"LPT"}},
      {u"caf\u00e9 r\u00e9sum\u00e9.txt", {"caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    EXPECT_EQ(SafeEntryPath(c.name, Utf8NameCodec()), c.parts);
  }
}

TEST(EntryNamesTest, RefusesNamesThatLeaveOrMisuseTheDestination) {
  const std::u16string refused[] = {
      u"",          u"..",          u"../x",           u"a/../../x",   u"a\\..\\x",      u"/abs",
      u"\\abs",     u"C:\\x",       u"C:x",            u"c:",          u"\\\\server\\share\\x",
      u"\\\\?\\C:\\x", u"\\\\.\\PhysicalDrive0", u"file:stream", u"file::$DATA", u"CON",  u"con.txt",
      u"Nul",       u"nul.tar.gz",  u"COM1",           u"com9.log",    u"LPT1",          u"aux .txt",
      u"prn",       u"CONIN$",      u"com\u00b9",      u"lpt\u00b3.txt", u".",           u"...",
      u". .",       u" ",           u"a/ /b",          u"a//b",        u"a/",            u"ctl\x01.txt",
      u"tab\tname", u"del\x7f",     u"c1\u0085",       u"star*.txt",   u"what?.txt",     u"pipe|x",
      u"lt<x",      u"gt>x",        u"quote\"x",       u"dir/CON/x",
  };
  for (const std::u16string& name : refused) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    try {
      SafeEntryPath(name, Utf8NameCodec());
      ADD_FAILURE() << "accepted";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::IllegalName);
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
  }
  // An unpaired surrogate has no exact UTF-8 form.
  EXPECT_THROW(SafeEntryPath(std::u16string(1, char16_t(0xD800)) + u"x", Utf8NameCodec()), ArchiveError);
}

// A code page with best-fit mapping: fullwidth full stop and reverse solidus come
// out as '.' and '\'. Whatever the platform converter does, such a result must
// not pass.
class BestFitCodec : public NameCodec {
 public:
  bool toNarrow(std::u16string_view wide, std::string& narrow) const override {
    narrow.clear();
    for (char16_t c : wide) {
      if (c == 0xFF0E) narrow += '.';
      else if (c == 0xFF3C) narrow += '\\';
      else if (c < 0x80) narrow += static_cast<char>(c);
      else narrow += '?';
    }
    return true;
  }
  std::string toNarrowLossy(std::u16string_view wide) const override {
    std::string s;
    toNarrow(wide, s);
    return s;
  }
  std::u16string toWide(std::string_view narrow) const override { return std::u16string(narrow.begin(), narrow.end()); }
  bool isLeadByte(uint8_t) const override { return false; }
};

// A double-byte code page whose second bytes include 0x5C, the value of '\'.
class DoubleByteCodec : public NameCodec {
 public:
  bool toNarrow(std::u16string_view wide, std::string& narrow) const override {
    narrow.clear();
    for (char16_t c : wide) {
      if (c == 0x8868) {
        narrow += '\x95';
        narrow += '\x5C';  // a real character of code page 932 ends in 5C
      } else if (c < 0x80) {
        narrow += static_cast<char>(c);
      } else {
        return false;
      }
    }
    return true;
  }
  std::string toNarrowLossy(std::u16string_view wide) const override {
    std::string s;
    toNarrow(wide, s);
    return s;
  }
  std::u16string toWide(std::string_view narrow) const override {
    std::u16string w;
    for (size_t i = 0; i < narrow.size(); ++i) {
      if (narrow[i] == '\x95' && i + 1 < narrow.size()) {
        w += char16_t(0x8868);
        ++i;
      } else {
        w += static_cast<char16_t>(static_cast<uint8_t>(narrow[i]));
      }
    }
    return w;
  }
  bool isLeadByte(uint8_t b) const override { return b == 0x95; }
};

TEST(EntryNamesTest, CodePageConversionCannotCreateSeparatorsOrDots) {
  BestFitCodec bestFit;
  for (std::u16string name : {u"\uFF0E\uFF0E\uFF3Cevil.txt", u"a\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3Cx", u"\uFF0E\uFF0E"}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    EXPECT_THROW(SafeEntryPath(name, bestFit), ArchiveError);
  }
  DoubleByteCodec dbcs;
  // The second byte 5C is no separator: one component, kept whole.
  EXPECT_EQ(SafeEntryPath(u"dir/\u8868.txt", dbcs), (Parts{"dir", "\x95\x5C.txt"}));
  EXPECT_EQ(SplitNarrowPath("a\\\x95\x5C\\b", dbcs), (Parts{"a", "\x95\x5C", "b"}));
  // A character the code page lacks refuses the name.
  EXPECT_THROW(SafeEntryPath(u"\u00e9", dbcs), ArchiveError);
}

TEST(EntryNamesTest, ListingNamesUseBackslashes) {
  EXPECT_EQ(ListingName(u"a/b\\c.txt", Utf8NameCodec()), "a\\b\\c.txt");
  EXPECT_EQ(ListingName(u"../x", Utf8NameCodec()), "..\\x");
}

}  // namespace
}  // namespace qm::archive
