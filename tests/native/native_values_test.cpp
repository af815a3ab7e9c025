// The small value rules of the native engine: the file catalog, registry data
// by type, lists in one text, and which file is newer.
#include <gtest/gtest.h>

#include "native/file_catalog.h"
#include "native/file_versions.h"
#include "native/list_text.h"
#include "native/registry_data.h"
#include "native/registry_roots.h"

namespace qm::native {
namespace {

// Pairs are read in turn: a header followed by "NEWHEADER" starts a group, later pairs add path
// and companion, pairs before any header belong to no group, and the unpaired "odd" at the end is
// dropped. Headers match without regard to case, so "0000abcd" extends the 0000ABCD group to three
// files; 0000EEEE is followed by another header and stays empty.
TEST(FileCatalogTest, GroupsStartAtHeaderPairs) {
  FileCatalog catalog({"stray.txt", "", "0000ABCD", "NEWHEADER", "g1\\a.exe", "", "g1\\b.txt", "Docs\\",
                       "0000EEEE", "NEWHEADER", "0000abcd", "NEWHEADER", "g1\\c.txt", "sub", "odd"});
  ASSERT_NE(catalog.Group("0000ABCD"), nullptr);
  const std::vector<CatalogFile>& group = *catalog.Group("0000abcd");
  ASSERT_EQ(group.size(), 3u) << "a header listed twice is one group";
  EXPECT_EQ(group[1].path, "g1\\b.txt");
  EXPECT_EQ(group[1].companion, "Docs\\");
  EXPECT_EQ(group[2].companion, "sub");
  ASSERT_NE(catalog.Group("0000EEEE"), nullptr);
  EXPECT_TRUE(catalog.Group("0000EEEE")->empty());
  EXPECT_EQ(catalog.Group("12345678"), nullptr);
}

// Strings end in one NUL and multi-strings in an extra one; INTEGER is four little-endian bytes
// (258 = 0x0102 gives 02 01 00 00, -1 gives FF FF FF FF), while "abc" and 4294967296 (2^32) are
// refused. APPEND and PREPEND keep an existing multi-string's entries but replace a plain string.
// BINARY reads hex pairs, drops an odd last digit ("0aFF1" gives 0A FF) and stops at the first
// pair that is not hex ("01zz02" gives 01).
TEST(RegistryDataTest, EachTypeWritesItsBytes) {
  RegValue oldList = MultiStringValue({"one", "two"});
  const struct {
    const char* type;
    std::string data;
    std::optional<RegValue> current;
    std::optional<RegValue> expected;
  } cases[] = {
      {"STRING", "text", {}, RegValue{reg_type::kString, std::string("text\0", 5)}},
      {"", "text", {}, RegValue{reg_type::kString, std::string("text\0", 5)}},
      {"EXPANDSTRING", "%X%", {}, RegValue{reg_type::kExpandString, std::string("%X%\0", 4)}},
      {"INTEGER", "258", {}, RegValue{reg_type::kDword, std::string("\x02\x01\0\0", 4)}},
      {"INTEGER", "-1", {}, RegValue{reg_type::kDword, std::string("\xFF\xFF\xFF\xFF", 4)}},
      {"INTEGER", "abc", {}, std::nullopt},
      {"INTEGER", "4294967296", {}, std::nullopt},
      {"APPEND", "new", {}, RegValue{reg_type::kMultiString, std::string("new\0\0", 5)}},
      {"APPEND", "new", StringValue("old"), RegValue{reg_type::kMultiString, std::string("new\0\0", 5)}},
      {"APPEND", "new", oldList, RegValue{reg_type::kMultiString, std::string("one\0two\0new\0\0", 13)}},
      {"PREPEND", "new", oldList, RegValue{reg_type::kMultiString, std::string("new\0one\0two\0\0", 13)}},
      {"BINARY", "0aFF1", {}, RegValue{reg_type::kBinary, std::string("\x0A\xFF", 2)}},
      {"BINARY", "01zz02", {}, RegValue{reg_type::kBinary, std::string("\x01", 1)}},
  };
  for (const auto& c : cases) {
    std::optional<RegValue> value = EncodeForWrite(c.type, c.data, c.current);
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.type << " " << c.data;
    if (!value) continue;
    EXPECT_EQ(value->type, c.expected->type) << c.type << " " << c.data;
    EXPECT_EQ(value->data, c.expected->data) << c.type << " " << c.data;
  }
}

// Index "2" is LocalMachine and "4" maps to no root; numbers are the signed text of the Windows
// HKEY constants, so -2147483647 (0x80000001) is CurrentUser and -2147483645 (0x80000003) is
// Users.
TEST(RegistryDataTest, RootsByIndexNameAndNumber) {
  EXPECT_EQ(RootFromIndex("2"), RegRoot::LocalMachine);
  EXPECT_EQ(RootFromIndex("4"), std::nullopt);
  EXPECT_EQ(RootName(RegRoot::ClassesRoot), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(RootNumberText(RegRoot::CurrentUser), "-2147483647");
  EXPECT_EQ(RootFromNumberText("-2147483645"), RegRoot::Users);
  EXPECT_EQ(RootFromNumberText("17"), std::nullopt);
}

// Entries are compared trimmed and without regard to case, so "A" removes "a" and "  a " leaves
// ""; only whole entries match ("b" leaves "ab" alone), the separator after or before the entry
// goes with it, and an absent value or empty list gives nullopt.
TEST(ListTextTest, RemovesWholeEntriesWithTheirSeparator) {
  const struct {
    const char* list;
    const char* value;
    std::optional<std::string> rest;
  } cases[] = {
      {"a, b, c", "b", "a, c"},  {"a, b, c", "c", "a, b"}, {"a, b, c", "A", "b, c"}, {"a", "a", ""},
      {"  a ", "a", ""},         {"a,b,c", "b", "a,c"},    {"ab, b", "b", "ab"},     {"ab, c", "b", std::nullopt},
      {"", "a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveListEntry(c.list, c.value), c.rest) << c.list << " less " << c.value;
}

TEST(FileVersionsTest, NewerByVersionThenByDate) {
  FileVersion v1{1, 0, 0, 0}, v2{1, 0, 0, 1}, none{0, 0, 0, 0};
  const struct {
    std::optional<FileVersion> sv;
    int64_t st;
    std::optional<FileVersion> tv;
    int64_t tt;
    bool newer;
  } cases[] = {
      {v2, 1, v1, 9, true},     // versions decide, not dates
      {v1, 9, v2, 1, false},    //
      {v1, 9, v1, 1, false},    // same version: not newer
      {{}, 9, v1, 1, false},    // only the target has a version
      {v1, 1, {}, 9, false},    // only the source: dates decide
      {{}, 9, {}, 1, true},     //
      {none, 9, v1, 1, false},  // 0.0.0.0 is no version
  };
  for (const auto& c : cases) EXPECT_EQ(IsNewer(c.sv, c.st, c.tv, c.tt), c.newer);
  EXPECT_EQ(VersionText(v2), "1.0.0.1");
  // A version of all zeros is shown as a fixed text instead of its numbers.
  EXPECT_EQ(VersionText(none), "<no version information>");
}

}  // namespace
}  // namespace qm::native
