// Folders only administrators may change: the undo logs of an all-users install
// are instructions that an elevated uninstall obeys, so nobody else may write
// them.
#pragma once

#include <windows.h>

#include <string>

namespace qm::win32 {

// Creates a folder (its parent must exist) whose content only administrators
// and the system may change; others may read it. A Win32 error code, or 0.
unsigned long CreateAdminOnlyFolder(const std::string& path);
// Gives an existing folder those rights (and administrators as its owner).
unsigned long SecureFolder(const std::string& path);
// Whether only administrators and the system may change the folder's content.
bool FolderIsAdminOnly(const std::string& path);
// The same test on a security descriptor: owned by administrators or the
// system, and no entry lets anyone else write, delete or change the rights.
bool DescriptorIsAdminOnly(PSECURITY_DESCRIPTOR sd);

}  // namespace qm::win32
