// The texts the engine shows for archive library failures. They live here, in
// one place, so that the translation layer can replace them.
#pragma once

#include <string>

namespace qm::archive {

struct ArchiveErrorTexts {
  std::string notFound = "The archive file was not found";                  // 1001
  std::string illegalPath = "Illegal path used in a wildcard expression";   // 1002
  std::string cannotOpen = "The archive cannot be opened: unsupported archive or incorrect password";  // 1003
  std::string generalFailure = "General failure opening archive";           // other codes after a listing
};

// The texts in use (a copy: safe to call from worker threads).
ArchiveErrorTexts GetArchiveErrorTexts();
// Replaces the texts, e.g. with translations.
void SetArchiveErrorTexts(const ArchiveErrorTexts& texts);

// The text for a failed listing with this library error code.
std::string ListingErrorText(unsigned code);
// The text for a failed extraction: "#" and the code, except for the codes of
// the texts above.
std::string ExtractionErrorText(unsigned code);

}  // namespace qm::archive
