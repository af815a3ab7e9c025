// The destination folder as the wizard shows it: how much of TARGETDIR exists
// already, the tail below it that a browsed folder keeps, and the folder a
// browse puts into the destination edits.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::ui {

using FolderTest = std::function<bool(const std::string&)>;

// Walks up from path while it names no existing folder, taking the parent
// folder (with a trailing backslash) each step, until a step changes nothing.
// The result of the walk, or the empty text for an empty path.
std::string DeepestExistingFolder(std::string_view path, const FolderTest& folderExists);

// The part of the target path below its deepest existing folder
// (C:\Program Files\Vendor\Product -> Vendor\Product when only C:\Program Files
// exists); empty when the whole path exists or the path is empty.
std::string TargetTail(std::string_view targetPath, const FolderTest& folderExists);

// The text a browsed folder puts into the destination edits: the target path
// when it lies inside the folder, else the folder + the target tail.
std::string FolderWithTail(std::string_view targetPath, std::string_view targetTail, std::string_view folder);

}  // namespace qm::ui
