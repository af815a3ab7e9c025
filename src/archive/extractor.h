// Extraction of chosen entries into a destination folder: names checked before
// anything is written, files written whole or not at all, existing files handled
// as the caller answers, progress reported with the chance to stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/file_system.h"
#include "archive/name_codec.h"

namespace qm::archive {

enum class ExistingFileAnswer { Overwrite, Keep, Cancel };

class ExtractObserver {
 public:
  virtual ~ExtractObserver() = default;
  // Called as files start and while they are written; false stops extraction
  // (ErrorKind::Cancelled). total is the size of all chosen files.
  virtual bool progress(const std::string& name, uint64_t done, uint64_t total) {
    (void)name, (void)done, (void)total;
    return true;
  }
  // A file of the destination already exists.
  virtual ExistingFileAnswer existingFile(const std::string& name) {
    (void)name;
    return ExistingFileAnswer::Overwrite;
  }
  // A file is complete in the destination (its data checked, its name final),
  // in the order files complete; later folders may still be decoding.
  virtual void fileCompleted(const std::string& name) { (void)name; }
  // The existing file to be replaced is read-only, hidden or system; false keeps it.
  virtual bool replaceProtected(const std::string& name, uint32_t attributes) {
    (void)name, (void)attributes;
    return true;
  }
};

struct ExtractOptions {
  bool keepFolders = true;  // false: every file lands directly in the destination
  // Independent folders decoded side by side on up to this many threads; the
  // observer is still called from the calling thread only.
  unsigned threads = 1;
};

// Extracts entries (indices into reader.entries()) below destination. Every
// chosen name is checked first: one refused name (ErrorKind::IllegalName) stops
// the extraction before anything is written.
void ExtractEntries(ArchiveReader& reader, const std::vector<size_t>& chosen, const std::string& destination,
                    FileSystem& fs, const NameCodec& codec, ExtractObserver& observer, const ExtractOptions& options);

}  // namespace qm::archive
