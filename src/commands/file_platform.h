// What the file, folder, text-file, INI and XML commands need from the file
// system. The engine implements it over Win32 (file_platform_win32.cpp); tests use
// a file system in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One entry of a folder.
struct FolderEntry {
  std::string name;
  bool folder = false;
  // A reparse point: a symbolic link, junction or mount point. What it points to
  // is never entered by the commands that walk folder trees.
  bool link = false;
};

// Major, minor, release, build.
using FileVersion = std::array<uint64_t, 4>;

struct DiskSpace {
  uint64_t freeToCaller = 0;  // bytes the calling user may still use
  uint64_t total = 0;         // size of the volume
};

// A file opened for reading, read front to back.
class ReadStream {
 public:
  virtual ~ReadStream() = default;
  // Up to size bytes into buffer; 0 at the end of the file (or when reading fails).
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Outcome of reading a whole file.
enum class WholeFile { Read, Missing, Unreadable, TooLarge };

class FilePlatform {
 public:
  virtual ~FilePlatform() = default;

  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // The entries of folder (given with its trailing backslash, or empty for the
  // current folder) whose names match mask ("*.*" for all), without "." and "..",
  // in the file system's order. Empty when the folder cannot be listed.
  virtual std::vector<FolderEntry> Entries(const std::string& folder, const std::string& mask) = 0;

  // The version of a file's version resource; none when it has none or is missing.
  virtual std::optional<FileVersion> Version(const std::string& path) = 0;
  // The space of the volume that holds folder; none when it cannot be asked.
  virtual std::optional<DiskSpace> Space(const std::string& folder) = 0;

  // Opens a file for reading only; null when it cannot be opened.
  virtual std::unique_ptr<ReadStream> OpenRead(const std::string& path) = 0;
  // Reads a whole file of at most limit bytes into data.
  virtual WholeFile ReadWhole(const std::string& path, size_t limit, std::string& data) = 0;
  // Replaces a file's contents (creating it when missing) so that a failure never
  // leaves a half-written file behind. Attributes become normal.
  virtual bool WriteWhole(const std::string& path, const std::string& data) = 0;
  // Copies a file to a name that must not exist yet.
  virtual bool CopyToNew(const std::string& from, const std::string& to) = 0;

  // Clears read-only, hidden and system.
  virtual void SetNormalAttributes(const std::string& path) = 0;
  // The attributes of a file or folder, to be put back with SetAttributes; none
  // when it is missing.
  virtual std::optional<uint32_t> Attributes(const std::string& path) = 0;
  virtual void SetAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // Removes an empty folder, or a link to a folder (never what it points to).
  virtual bool RemoveFolder(const std::string& path) = 0;

  // The private-profile look-up of key in section of an INI file: the value, or
  // empty when the file, section or key is missing.
  virtual std::string IniValue(const std::string& path, const std::string& section, const std::string& key) = 0;

  // UTF-16 text in the ANSI code page (characters it cannot hold become "?").
  virtual std::string FromUtf16(std::u16string_view text) = 0;
};

#ifdef _WIN32
// The file system of the Windows build (one for the process).
FilePlatform& SystemFilePlatform();
#endif

}  // namespace qm
