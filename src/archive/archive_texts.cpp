#include "archive/archive_texts.h"

#include <mutex>

#include "archive/zyr_api.h"

namespace qm::archive {
namespace {

std::mutex g_mutex;
ArchiveErrorTexts g_texts;

}  // namespace

ArchiveErrorTexts GetArchiveErrorTexts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_texts;
}

void SetArchiveErrorTexts(const ArchiveErrorTexts& texts) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_texts = texts;
}

std::string ListingErrorText(unsigned code) {
  ArchiveErrorTexts texts = GetArchiveErrorTexts();
  switch (code) {
    case ZYR_ERROR_NOT_FOUND: return texts.notFound;
    case ZYR_ERROR_ILLEGAL_PATH: return texts.illegalPath;
    case ZYR_ERROR_CANNOT_OPEN: return texts.cannotOpen;
    default: return texts.generalFailure;
  }
}

std::string ExtractionErrorText(unsigned code) {
  // A wrong password shows up in the extraction when only the data is encrypted
  // (the listing needs no password then); callers retry on this text, so it must
  // read the same as when the listing fails.
  if (code == ZYR_ERROR_CANNOT_OPEN) return GetArchiveErrorTexts().cannotOpen;
  return "#" + std::to_string(code);
}

}  // namespace qm::archive
