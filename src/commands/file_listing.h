// The file listing of "Find All Files" and "Delete Files Recursive": every entry
// below a folder, in an order where each folder's contents come before the folder
// itself and the files of a folder follow all of its sub-folders.
//
// A link (reparse point) to a folder is listed like a folder but never entered: a
// link to an ancestor would otherwise make the walk endless, and a recursive delete
// would reach files outside the tree it was given.
#pragma once

#include <string>
#include <vector>

#include "commands/file_platform.h"

namespace qm {

struct ListedEntry {
  std::string path;
  bool folder = false;
  bool link = false;
};

// What a listing reports while it walks; a worker uses it for progress and to stop.
class ListingObserver {
 public:
  virtual ~ListingObserver() = default;
  // Looked at before each folder and entry: true ends the listing early.
  virtual bool Stop() { return false; }
  virtual void EnteredFolder() {}
  virtual void FoundFile(const std::string& path) { (void)path; }
};

// Folders deeper than this below the listed one are not entered. Paths of the ANSI
// file functions end long before it; it only bounds a file system that loops
// without marking its links.
inline constexpr int kMaxListingDepth = 128;

// Lists pathWithMask: a folder path followed by a file mask ("C:\\data\\*.txt").
// Every sub-folder is listed whatever the mask: with recurse, its own listing comes
// first; with includeFolders, then the sub-folder itself. After the sub-folders come
// the folder's files that match the mask. Returns false when the observer stopped
// it (entries holds what was listed until then).
bool ListFiles(FilePlatform& files, const std::string& pathWithMask, bool recurse, bool includeFolders,
               std::vector<ListedEntry>& entries, ListingObserver* observer = nullptr);

}  // namespace qm
