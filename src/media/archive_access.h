// Extraction of an archive through the archive library (zyr.lib), as media
// provisioning and "Extract 7Zip Archive" use it. The engine's implementation
// calls the library's client (archive_access_win32.cpp); tests use fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::media {

// The library's code for an archive it cannot open: not an archive, or a wrong
// password.
inline constexpr uint32_t kArchiveCannotOpen = 1003;

struct ArchiveOutcome {
  bool ok = false;
  std::string errorText;  // the library's text for the failure
  uint32_t code = 0;      // the library's error code, 0 on success
  std::vector<std::string> files = {};  // after a success: the archive's files (not folders), as listed
};

// Called with the file being extracted and the bytes done and in total; false
// stops the extraction.
using ArchiveProgress = std::function<bool(const std::string& fileName, uint64_t done, uint64_t total)>;

class ArchiveAccess {
 public:
  virtual ~ArchiveAccess() = default;
  // Lists the archive and extracts every entry below destination (created when
  // missing). answerFlag: existing files are replaced; libraryFlag: entries keep
  // their folders.
  virtual ArchiveOutcome Extract(const std::string& archive, const std::string& password,
                                 const std::string& destination, const ArchiveProgress& progress, bool answerFlag,
                                 bool libraryFlag) = 0;
};

// The share of an extraction done, for its progress text: done * 100 / total + 1,
// at most 100 (0 while the total is unknown).
int ExtractionPercent(uint64_t done, uint64_t total);

// "<file name without folder>, <percent>% complete".
std::string ExtractionProgressText(const std::string& fileName, int percent);

}  // namespace qm::media
