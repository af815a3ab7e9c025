#include "commands/extract_path.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct PartCase {
  const char* path;
  long long code;
  const char* expected;
};

TEST(ExtractPathTest, Parts) {
  const PartCase cases[] = {
      {"C:\\a\\b\\c.txt", 0, "c.txt"},
      {"C:\\a\\b\\c.txt", 1, "c"},
      {"C:\\a\\b\\c.txt", 2, "txt"},
      {"C:\\a\\b\\c.txt", 3, "C:\\a\\b\\"},
      {"C:\\a\\b\\c.txt", 4, "C:\\a\\"},
      {"C:\\a\\b\\c.txt", 5, "C:\\"},
      {"C:\\a\\b\\c.txt", 6, "C:\\a\\b\\c.txt"},
      {"C:\\a\\file.tar.gz", 2, "gz"},
      {"C:\\a\\file.tar.gz", 1, "file.tar"},
      {"C:\\a\\README", 1, "README"},
      {"C:\\a\\README", 2, ""},
      {"C:\\a.d\\README", 2, ""},  // a dot in a folder name is no extension
      {"C:\\a\\b\\", 0, ""},
      {"C:\\a\\b\\", 3, "C:\\a\\b\\"},
      {"C:\\a\\b\\", 4, "C:\\a\\"},
      {"C:\\c.txt", 4, "C:\\"},  // a root is its own parent
      {"\\\\server\\share\\dir\\f.txt", 5, "\\\\server\\share\\"},
      {"\\\\server\\share\\dir\\f.txt", 4, "\\\\server\\share\\"},
      {"\\\\server\\share\\f.txt", 4, "\\\\server\\share\\"},
      {"\\\\server\\share\\f.txt", 3, "\\\\server\\share\\"},
      // An empty part gets no backslash.
      {"file.txt", 3, ""},
      {"file.txt", 4, ""},
      {"file.txt", 5, ""},
      {"dir\\file.txt", 4, ""},
      {"", 0, ""},
      {"", 5, ""},
      // Other codes leave the path as it is.
      {"C:\\a\\b.txt", 7, "C:\\a\\b.txt"},
      {"C:\\a\\b.txt", -1, "C:\\a\\b.txt"},
  };
  for (const PartCase& c : cases)
    EXPECT_EQ(ExtractPathPart(c.path, c.code), c.expected) << "path=" << c.path << " code=" << c.code;
}

// Code 6 folds doubled backslashes but keeps the two that start a UNC path, which
// would otherwise no longer name a server.
TEST(ExtractPathTest, FoldingKeepsTheUncPrefix) {
  EXPECT_EQ(ExtractPathPart("C:\\\\a\\\\b", 6), "C:\\a\\b");
  EXPECT_EQ(ExtractPathPart("\\\\server\\share\\\\x", 6), "\\\\server\\share\\x");
}

TEST(ExtractPathTest, Drive) {
  EXPECT_EQ(PathDrive("C:\\x"), "C:");
  EXPECT_EQ(PathDrive("c:x"), "c:");
  EXPECT_EQ(PathDrive("\\\\srv\\share\\x"), "\\\\srv\\share");
  EXPECT_EQ(PathDrive("\\\\srv\\share"), "\\\\srv\\share");
  EXPECT_EQ(PathDrive("\\\\srv"), "\\\\srv");
  EXPECT_EQ(PathDrive("\\x"), "");
  EXPECT_EQ(PathDrive("x\\y"), "");
}

}  // namespace
}  // namespace qm
