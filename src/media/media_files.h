// What media provisioning needs from the file system. The engine implements it
// over Win32 (media_files_win32.cpp), with wide-character calls wherever a name
// may not fit the ANSI code page; tests use a file system in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::media {

// A file of the offline media found by a listing. Its source path is always one
// the ANSI calls can open: when its long name does not fit the code page it is
// the short (8.3) path, and the long name is kept in UTF-16 for the target.
struct ListedFile {
  std::string folder;  // folder relative to the listed root, "" or ending in "\"
  std::string source;  // full path to read the file from
  std::string name;    // the file's long name (ANSI; "?" where it does not fit)
  std::u16string wideName;  // the long name when it does not fit the code page
};

class MediaFiles {
 public:
  virtual ~MediaFiles() = default;

  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates a folder with its missing parents; true when it exists afterwards.
  virtual bool ForceFolder(const std::string& path) = 0;
  // Deletes everything below a folder (files and sub-folders, in three passes);
  // with removeFolder also the folder. Links are removed, never entered.
  virtual void ClearFolder(const std::string& path, bool removeFolder) = 0;
  // Removes a folder when it is empty.
  virtual void RemoveEmptyFolder(const std::string& path) = 0;
  // Makes a file's attributes normal and deletes it.
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
  // Copies over an existing target, or with failIfExists only to a new name.
  virtual bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
  // The same with the file name given in the script's code page: the folders are
  // ANSI, the name is converted to UTF-16 through codePage.
  virtual bool MoveFileNamed(const std::string& fromFolder, const std::string& toFolder, const std::string& name,
                             int codePage) = 0;
  virtual bool CopyFileNamed(const std::string& fromFolder, const std::string& toFolder, const std::string& name,
                             int codePage) = 0;
  // Moves every file below from to the same relative place below to (folders
  // created, existing targets replaced), then deletes the emptied source tree.
  // False at the first file that cannot be moved.
  virtual bool MoveTree(const std::string& from, const std::string& to) = 0;
  // File-system compression on or off; failures are ignored.
  virtual void ApplyCompression(const std::string& path, bool on) = 0;
  // Creates an empty file (replacing one).
  virtual bool WriteEmptyFile(const std::string& path) = 0;
  virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;
  // Names of the sub-folders of a folder, in the file system's order.
  virtual std::vector<std::string> SubFolders(const std::string& folder) = 0;
  // The system's temporary folder, with a trailing backslash.
  virtual std::string TempFolder() = 0;
  // The long form of a path (unchanged when it has none).
  virtual std::string LongPath(const std::string& path) = 0;
  // The SHA-256 of a file in lower-case hexadecimal; nothing when it cannot be read.
  virtual std::optional<std::string> Sha256(const std::string& path) = 0;

  // Every file below root (all levels), for the copy of the offline media.
  virtual std::vector<ListedFile> ListFiles(const std::string& root) = 0;
  // Moves or copies a listed file into a target folder under its long name;
  // a copy never replaces an existing file.
  virtual bool PlaceFile(const ListedFile& file, const std::string& targetFolder, bool move) = 0;
  virtual bool PlacedFileExists(const ListedFile& file, const std::string& targetFolder) = 0;
  virtual void CompressPlacedFile(const ListedFile& file, const std::string& targetFolder) = 0;
};

}  // namespace qm::media
