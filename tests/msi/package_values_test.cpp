// The values the package edits write, and the source list's numbers.
#include "msi/package_values.h"

#include <gtest/gtest.h>

#include "msi/source_list.h"
#include "system/packed_code.h"

namespace qm::msi {
namespace {

TEST(PackageValues, PropertyValuesKeepTheirTransforms) {
  // An apostrophe becomes the $QUOTE$ marker, $NEWLINE$ in either letter case becomes CR LF, and
  // backslashes pass through unchanged.
  EXPECT_EQ(PackageValue("it's"), "it$QUOTE$s");
  EXPECT_EQ(PackageValue("one$NEWLINE$two$newline$"), "one\r\ntwo\r\n");
  // Both transforms apply in one value: each quote gets its marker while the newline marker
  // between them turns into CR LF.
  EXPECT_EQ(PackageValue("'$NEWLINE$'"), "$QUOTE$\r\n$QUOTE$");
  EXPECT_EQ(PackageValue("C:\\App\\"), "C:\\App\\");
}

TEST(PackageValues, PlatformOfEachBitnessMode) {
  EXPECT_EQ(PlatformFor("Win32"), "Intel");
  EXPECT_EQ(PlatformFor("x64"), "x64");
  EXPECT_EQ(PlatformFor("ia64"), "Intel64");
  // SplitTemplate cuts at the semicolon into platform and languages; with no semicolon the
  // languages part is empty.
  EXPECT_EQ(SplitTemplate("Intel;1033,1031"), (std::pair<std::string, std::string>{"Intel", "1033,1031"}));
  EXPECT_EQ(SplitTemplate("x64"), (std::pair<std::string, std::string>{"x64", ""}));
}

TEST(PackageValues, ComponentAttributesForAChangedPlatform) {
  const struct {
    int before;
    const char* mode;
    int after;
  } cases[] = {
      {0, "x64", 256},        // becomes a 64-bit component
      {4, "x64", 260},        // other bits stay
      {512, "x64", 0},        // marked to stay 32-bit
      {512 | 256, "x64", 0},
      {256, "Win32", 0},      // back to 32-bit
      {512 | 4, "Win32", 4},
      {0, "ia64", 256},
  };
  // The cases give the rule. For x64 and ia64 the 256 bit is set unless 512 is present, in which
  // case both are cleared. For Win32 both are cleared. Other bits survive, so 516 under Win32
  // gives 4.
  for (const auto& c : cases) EXPECT_EQ(ComponentAttributesFor(c.before, c.mode), c.after) << c.before << c.mode;
}

TEST(PackageValues, HiddenPropertiesAreAddedOnce) {
  EXPECT_EQ(MergeHiddenProperties("", {"P1", "P2"}), "P1;P2");
  // Names already listed and repeats that differ only in case are dropped, keeping the first
  // spelling: p1 stays, PIDKEY and P1 go.
  EXPECT_EQ(MergeHiddenProperties("PIDKEY", {"p1", "PIDKEY", "P1"}), "PIDKEY;p1");
  EXPECT_EQ(MergeHiddenProperties("A;B", {}), "A;B");
}

TEST(SourceList, PackedCodesKeysAndNumbers) {
  // Packing reverses each of the first three groups and swaps each character pair in the rest, so
  // 9ABC becomes CBA9 and 1234 becomes 2143; without braces the result is empty.
  EXPECT_EQ(PackedProductCode("{12345678-9ABC-DEF0-1234-56789ABCDEF0}"), "87654321CBA90FED21436587A9CBED0F");
  EXPECT_EQ(PackedProductCode("12345678-9ABC-DEF0-1234-56789ABCDEF0"), "");
  EXPECT_EQ(SourceListKey("{12345678-9ABC-DEF0-1234-56789ABCDEF0}", true),
            "Installer\\Products\\87654321CBA90FED21436587A9CBED0F\\SourceList\\");
  EXPECT_EQ(SourceListKey("{12345678-9ABC-DEF0-1234-56789ABCDEF0}", false),
            "SOFTWARE\\Microsoft\\Installer\\Products\\87654321CBA90FED21436587A9CBED0F\\SourceList\\");
  EXPECT_EQ(SourceListKey("not a guid", false), "");
  // Only the part after the last semicolon is replaced; a value without semicolons is replaced
  // whole.
  EXPECT_EQ(LastUsedSourceFor("n;1;D:\\Old\\", "C:\\New\\"), "n;1;C:\\New\\");
  EXPECT_EQ(LastUsedSourceFor("D:\\Old\\", "C:\\New\\"), "C:\\New\\");
  EXPECT_EQ(NextNetSource({}), 1);
  EXPECT_EQ(NextNetSource({"1", "2"}), 3);
  // The next number is one above the highest present, 7 plus 1, and empty input gives 1.
  EXPECT_EQ(NextNetSource({"7", "x", "3", "-4"}), 8);
}

}  // namespace
}  // namespace qm::msi
