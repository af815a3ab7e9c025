#include "ui/binding/target_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "script/text.h"

namespace qm::ui {
namespace {

FolderTest Existing(std::set<std::string> folders) {
  return [folders = std::move(folders)](const std::string& path) {
    return folders.count(ToLower(WithoutTrailingBackslash(path))) != 0;
  };
}

TEST(TargetFolder, WalkTailAndBrowsedFolder) {
  const struct {
    const char* target;
    std::set<std::string> folders;
    const char* deepest;
    const char* tail;
  } cases[] = {
      {"C:\\Program Files\\Vendor\\Product", {"c:", "c:\\program files"}, "C:\\Program Files\\", "Vendor\\Product"},
      {"C:\\Program Files\\Vendor\\Product\\", {"c:", "c:\\program files"}, "C:\\Program Files\\", "Vendor\\Product\\"},
      {"C:\\Program Files", {"c:", "c:\\program files"}, "C:\\Program Files", ""},
      {"", {"c:"}, "", ""},
      // A drive that does not exist: the walk stops at its root.
      {"Q:\\Apps\\Tool", {"c:"}, "Q:\\", "Apps\\Tool"},
  };
  for (const auto& c : cases) {
    auto exists = Existing(c.folders);
    EXPECT_EQ(DeepestExistingFolder(c.target, exists), c.deepest) << c.target;
    EXPECT_EQ(TargetTail(c.target, exists), c.tail) << c.target;
  }
}

TEST(TargetFolder, BrowsedFolderKeepsTheTail) {
  const struct {
    const char* target;
    const char* tail;
    const char* folder;
    const char* result;
  } cases[] = {
      {"C:\\Program Files\\Vendor\\Product", "Vendor\\Product", "C:\\Tools", "C:\\Tools\\Vendor\\Product"},
      {"C:\\Program Files\\Vendor\\Product", "Vendor\\Product", "D:\\", "D:\\Vendor\\Product"},
      // The target lies inside the browsed folder: it stays.
      {"C:\\Program Files\\Vendor\\Product", "Vendor\\Product", "c:\\program files",
       "C:\\Program Files\\Vendor\\Product"},
      {"", "", "C:\\Tools", "C:\\Tools"},
      {"C:\\A", "", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderWithTail(c.target, c.tail, c.folder), c.result) << c.folder;
}

}  // namespace
}  // namespace qm::ui
