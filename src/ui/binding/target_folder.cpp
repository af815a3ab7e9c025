/*
 * Finds the deepest existing ancestor of a path through a caller-supplied folder test, the tail of
 * the path below it, and the text a browsed folder yields from both.
 */
#include "ui/binding/target_folder.h"

#include "script/text.h"

namespace qm::ui {

std::string DeepestExistingFolder(std::string_view path, const FolderTest& folderExists) {
  std::string current(path);
  if (current.empty()) return current;
  // Each step shortens the path or leaves it as it is, so the walk ends.
  while (!folderExists(current)) {
    std::string parent = WithTrailingBackslash(ExtractFileDir(WithoutTrailingBackslash(current)));
    if (parent == current) break;
    current = std::move(parent);
  }
  return current;
}

std::string TargetTail(std::string_view targetPath, const FolderTest& folderExists) {
  std::string existing = DeepestExistingFolder(targetPath, folderExists);
  if (existing.empty()) return {};
  size_t cut = WithTrailingBackslash(existing).size();
  if (cut >= targetPath.size()) return {};
  return std::string(targetPath.substr(cut));
}

std::string FolderWithTail(std::string_view targetPath, std::string_view targetTail, std::string_view folder) {
  if (folder.empty()) return {};
  std::string base(targetPath.empty() ? folder : targetPath);
  // A target already inside the folder is kept whole, and the prefix check ignores case.
  if (StartsWithNoCase(base, folder)) return base;
  return WithTrailingBackslash(folder) + std::string(targetTail);
}

}  // namespace qm::ui
