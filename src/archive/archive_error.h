// The one exception type of the archive reader. Its kind decides the error code the
// library reports to its callers; its message says what failed and where.
#pragma once

#include <stdexcept>
#include <string>

namespace qm::archive {

enum class ErrorKind {
  NotFound,           // the archive file does not exist
  BadArchive,         // not a 7z archive, or its headers are damaged or truncated
  WrongPassword,      // encrypted and no offered password opened it
  IllegalName,        // an entry name or folder on the way would leave the destination
  Cancelled,          // the caller's progress callback asked to stop
  DataError,          // packed data is damaged: decoder error, size or CRC mismatch
  UnsupportedMethod,  // a coder this reader does not implement
  WriteFailed,        // a file or folder of the destination could not be written
  OutOfMemory,        // a window or buffer larger than the process can hold
  InvalidArgument,    // the caller passed something unusable
  EntryNotFound,      // a requested entry name is not in the archive
};

class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

[[noreturn]] inline void Fail(ErrorKind kind, const std::string& message) { throw ArchiveError(kind, message); }

}  // namespace qm::archive
