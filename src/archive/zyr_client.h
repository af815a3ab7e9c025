// The engine's side of the archive library zyr.lib: listing and extraction with
// the engine's answers to the library's callbacks, and the texts of failures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::archive {

struct ArchiveListResult {
  bool ok = false;
  std::vector<std::string> names;
  std::string errorText;
};

struct ArchiveExtractResult {
  bool ok = false;
  std::string errorText;
  uint32_t lastCode = 0;  // the library's error code (0 on success)
  // The archive's files (not its folders) as the listing named them, so that a
  // caller can tell that each reached its place.
  std::vector<std::string> files;
};

// Progress of an extraction: the current file, bytes done and in total. Answers
// false to stop.
using ArchiveProgressFn = std::function<bool(const std::string& fileName, uint64_t done, uint64_t total)>;

// Lists the entry names of the archive.
ArchiveListResult ArchiveList(const std::string& archivePath, const std::string& password);

// Lists the archive, then extracts every listed entry below destination.
// answerFlag: existing files are replaced (else kept). libraryFlag: entries keep
// their folders (else every file lands directly in destination).
ArchiveExtractResult ArchiveExtract(const std::string& archivePath, const std::string& password,
                                    const std::string& destination, const ArchiveProgressFn& progress,
                                    bool answerFlag, bool libraryFlag);

struct ResourceExtractResult {
  bool ok = false;
  std::string errorText;
};

// Start-up's extraction of the resource archive: no password, existing files
// replaced, folders kept.
ResourceExtractResult ExtractResources(const std::string& archivePath, const std::string& destinationFolder);

}  // namespace qm::archive
