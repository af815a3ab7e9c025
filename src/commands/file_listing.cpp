/*
 * Walks a folder tree depth first for ListFiles. A Listing holds the mask, the flags, the output
 * vector and the observer, and its recursive Folder method appends entries as it goes. Each folder
 * is read twice: with "*.*" for its sub-folders, then with the mask for its files. This is why
 * sub-folders are found whatever the mask.
 */
#include "commands/file_listing.h"

#include "script/text.h"

namespace qm {

namespace {

class Listing {
 public:
  Listing(FilePlatform& files, std::string mask, bool recurse, bool includeFolders, std::vector<ListedEntry>& out,
          ListingObserver* observer)
      : files_(files), mask_(std::move(mask)), recurse_(recurse), includeFolders_(includeFolders), out_(out),
        observer_(observer ? *observer : none_) {}

  // Lists one folder (given with its trailing backslash, or empty); false when stopped.
  bool Folder(const std::string& folder, int depth) {
    if (observer_.Stop()) return false;
    observer_.EnteredFolder();
    for (const FolderEntry& entry : files_.Entries(folder, "*.*")) {
      if (!entry.folder) continue;
      if (observer_.Stop()) return false;
      std::string path = folder + entry.name;
      // Links and folders at depth 128 or deeper are not entered. A false from a nested call ends
      // the whole walk, not just that branch.
      if (recurse_ && !entry.link && depth < kMaxListingDepth && !Folder(path + "\\", depth + 1)) return false;
      if (includeFolders_) out_.push_back({path, true, entry.link});
    }
    for (const FolderEntry& entry : files_.Entries(folder, mask_)) {
      if (entry.folder) continue;
      if (observer_.Stop()) return false;
      std::string path = folder + entry.name;
      out_.push_back({path, false, entry.link});
      observer_.FoundFile(path);
    }
    return true;
  }

 private:
  FilePlatform& files_;
  const std::string mask_;
  const bool recurse_;
  const bool includeFolders_;
  std::vector<ListedEntry>& out_;
  // Declared before observer_, so that it is constructed by the time observer_ may bind to it.
  ListingObserver none_;
  ListingObserver& observer_;
};

}  // namespace

bool ListFiles(FilePlatform& files, const std::string& pathWithMask, bool recurse, bool includeFolders,
               std::vector<ListedEntry>& entries, ListingObserver* observer) {
  Listing listing(files, ExtractFileName(pathWithMask), recurse, includeFolders, entries, observer);
  return listing.Folder(ExtractFileDir(pathWithMask), 0);
}

}  // namespace qm
