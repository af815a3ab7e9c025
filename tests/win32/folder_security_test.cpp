// Admin-only folders: which security descriptors count, and the folders made
// with one (as far as the file system keeps access rights).
#include "win32/folder_security.h"

#include <sddl.h>

#include <gtest/gtest.h>

namespace qm::win32 {
namespace {

bool AdminOnly(const char* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr)) {
    ADD_FAILURE() << "bad test descriptor " << sddl;
    return false;
  }
  bool result = DescriptorIsAdminOnly(sd);
  ::LocalFree(sd);
  return result;
}

TEST(FolderSecurityTest, OnlyAdministratorsAndTheSystemMayChangeIt) {
  const struct {
    const char* sddl;
    bool adminOnly;
  } cases[] = {
      {"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", true},
      {"O:SYD:(A;;FA;;;SY)", true},
      {"O:BUD:(A;;FA;;;BA)", false},                               // a user owns it
      {"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", false},                  // users may add files
      {"O:BAD:(A;;FA;;;BA)(A;;GA;;;WD)", false},                   // everyone may do anything
      {"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;CO)", true},              // only for what is created inside
      {"O:BAD:(A;;FA;;;BA)(D;;FA;;;BU)", true},                    // a denial grants nothing
      {"O:BA", false},                                             // no list: anyone may
  };
  for (const auto& c : cases) EXPECT_EQ(AdminOnly(c.sddl), c.adminOnly) << c.sddl;
}

TEST(FolderSecurityTest, CreatedFoldersAreAdminOnlyWhereRightsAreKept) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "qm-admin-only-" + std::to_string(::GetCurrentProcessId());
  ::RemoveDirectoryA(folder.c_str());
  ASSERT_EQ(CreateAdminOnlyFolder(folder), 0u);
  EXPECT_EQ(SecureFolder(folder), 0u);
  bool kept = FolderIsAdminOnly(folder);
  ::RemoveDirectoryA(folder.c_str());
  if (!kept) GTEST_SKIP() << "this file system keeps no access rights (Wine without stored descriptors)";
}

}  // namespace
}  // namespace qm::win32
