// The destination side of extraction: folders and files below a root folder,
// each file written under a temporary name and renamed into place only when it
// is complete. The platform implementation also refuses to go through links.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::archive {

using RelativePath = std::vector<std::string>;  // components below the root

struct FileInfo {
  std::optional<uint64_t> modified;    // FILETIME
  std::optional<uint32_t> attributes;  // Windows attributes as stored in the archive
};

struct ExistingItem {
  bool exists = false;
  bool isDirectory = false;
  bool isLink = false;  // a symbolic link, junction or other reparse point
  uint32_t attributes = 0;
};

// Attribute bits that extraction applies.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeHidden = 0x02;
constexpr uint32_t kAttributeSystem = 0x04;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeUnixExtension = 0x8000;  // high 16 bits hold a Unix mode

class OutputFile {
 public:
  // Without commit() the temporary file is removed: nothing half-written stays.
  virtual ~OutputFile() = default;
  virtual void write(const uint8_t* data, size_t size) = 0;
  // Closes the file, sets its time, renames it over the final name (replacing an
  // existing file) and sets its attributes.
  virtual void commit(const FileInfo& info) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates the root (with missing parents) and the first `count` components of
  // path below it. Every existing folder below the root must be a real folder:
  // a link fails with ErrorKind::IllegalName.
  virtual void createFolders(const std::string& root, const RelativePath& path, size_t count) = 0;
  virtual ExistingItem inspect(const std::string& root, const RelativePath& path) = 0;
  // Starts writing the file at path; its folders exist.
  virtual std::unique_ptr<OutputFile> createFile(const std::string& root, const RelativePath& path) = 0;
  virtual void setFolderInfo(const std::string& root, const RelativePath& path, const FileInfo& info) = 0;
};

// The local file system of this platform.
std::unique_ptr<FileSystem> CreateLocalFileSystem();

}  // namespace qm::archive
