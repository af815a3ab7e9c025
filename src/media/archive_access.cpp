/*
 * Percent and progress-text helpers for archive extraction; the percent rule is the download one.
 */
#include "media/archive_access.h"

#include "texts/bootstrap_texts.h"
#include "script/text.h"
#include "ui/messages/download_progress_text.h"

namespace qm::media {

namespace {
// An index into the bootstrap texts, not a percent value.
constexpr int kPercentComplete = 21;  // "% complete"
}

int ExtractionPercent(uint64_t done, uint64_t total) { return ui::DownloadPercent(done, total); }

std::string ExtractionProgressText(const std::string& fileName, int percent) {
  return ExtractFileName(fileName) + ", " + std::to_string(percent) + BootstrapText(kPercentComplete);
}

}  // namespace qm::media
