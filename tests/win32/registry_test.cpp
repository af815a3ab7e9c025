// The registry layer under WOW64: the two views, and deleting keys of the 64-bit
// view from this 32-bit program.
#include "win32/registry.h"

#include <gtest/gtest.h>

#include "win32/fs_redirection.h"

namespace qm::win32 {
namespace {

// The key lives under HKEY_LOCAL_MACHINE, so these tests can only write it when run with
// administrator rights.
const std::string kKey = "SOFTWARE\\QuillmereRegistryTest";

class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The test key is cleared in both the 32-bit and the 64-bit views, so a key left in either
    // view by a failed test does not reach the next one.
    for (bool bits64 : {false, true}) DeleteKeyTree(HKEY_LOCAL_MACHINE, kKey, RegistryView(bits64));
  }
};

TEST_F(RegistryTest, EachViewKeepsItsOwnValues) {
  // Outside WOW64 the two view flags address the same keys, so there is nothing to tell apart.
  if (!IsWow64Process()) GTEST_SKIP() << "one view only outside WOW64";
  // The three bytes hold the terminating NUL, and the read below expects those exact bytes back.
  ASSERT_EQ(WriteValue(HKEY_LOCAL_MACHINE, kKey + "\\Sub", "Name", REG_SZ, std::string("64\0", 3), RegistryView(true)),
            ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKey + "\\Sub", RegistryView(true)));
  // A value written in the 64-bit view leaves no key in the 32-bit view.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey, RegistryView(false)));
  auto value = ReadValue(HKEY_LOCAL_MACHINE, kKey + "\\Sub", "Name", RegistryView(true));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->data, std::string("64\0", 3));
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kKey + "\\Sub", "Name", RegistryView(false)));
}

TEST_F(RegistryTest, KeysOfThe64BitViewAreDeletedOneByOneOrWhole) {
  REGSAM view = RegistryView(true);
  // Four bytes of 0x01 make the REG_DWORD's data, with "A" holding a sub-key "B" so that "A"
  // cannot be deleted alone.
  WriteValue(HKEY_LOCAL_MACHINE, kKey + "\\A\\B", "x", REG_DWORD, std::string(4, '\1'), view);
  WriteValue(HKEY_LOCAL_MACHINE, kKey + "\\C", "y", REG_SZ, std::string("y\0", 2), view);
  // The expected names are "A" and "C", in that order.
  EXPECT_EQ(SubKeyNames(HKEY_LOCAL_MACHINE, kKey, view), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, kKey + "\\C", view), (std::vector<std::string>{"y"}));
  // DeleteKey refuses a key that still has sub-keys; DeleteKeyTree further down removes one whole.
  EXPECT_NE(DeleteKey(HKEY_LOCAL_MACHINE, kKey + "\\A", view), ERROR_SUCCESS) << "a key with sub-keys stays";
  EXPECT_EQ(DeleteKey(HKEY_LOCAL_MACHINE, kKey + "\\A\\B", view), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey + "\\A\\B", view));
  EXPECT_EQ(DeleteValue(HKEY_LOCAL_MACHINE, kKey + "\\C", "y", view), ERROR_SUCCESS);
  EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, kKey, view), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey, view));
}

TEST_F(RegistryTest, AKeyNamedByNothingIsNeverDeleted) {
  // None of these texts names a sub-key, and both deletes must refuse each of them with
  // ERROR_INVALID_PARAMETER.
  for (const char* key : {"", "\\", "\\\\"}) {
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, key, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, key, 0), ERROR_INVALID_PARAMETER);
  }
  // Checks that the hive's own "Software" key is still there after the refused deletes.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software", 0));
}

}  // namespace
}  // namespace qm::win32
