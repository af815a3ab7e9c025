/*
 * Saves a shortcut in the temp folder and reads its target back to check the round trip.
 * SaveShellLink returns an empty text on success and a non-empty message on failure. A folder that
 * does not exist must produce that message.
 */
#include "win32/shell_link.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace qm::win32 {
namespace {

TEST(ShellLinkTest, SavedLinksPointAtTheirTarget) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  ShellLink link;
  link.path = std::string(temp) + "qm shell link test.lnk";
  link.target = "C:\\windows\\notepad.exe";
  link.arguments = "\"a file.txt\"";
  link.description = "Notepad";
  link.iconFile = "C:\\windows\\notepad.exe";
  EXPECT_EQ(SaveShellLink(link), "");
  EXPECT_EQ(ShellLinkTarget(link.path), link.target);
  ::DeleteFileA(link.path.c_str());

  // This folder is never created, so saving here has to fail.
  link.path = std::string(temp) + "no such folder\\x.lnk";
  EXPECT_NE(SaveShellLink(link), "") << "a folder that does not exist is a failure with a text";
}

}  // namespace
}  // namespace qm::win32
