/*
 * Formats download progress from byte counts and from engine texts looked up by number.
 * DownloadStatusText falls back to the chunk text, built from GroupedBytes and DownloadPercent,
 * while the status word starts with the transferring text.
 */
#include "ui/messages/download_progress_text.h"

#include <limits>

#include "texts/bootstrap_texts.h"

namespace qm::ui {

namespace {

constexpr int kPercentComplete = 21, kBytesReceived = 22;
constexpr int kFirstStatusText = 54, kStatusCodes = 34;
constexpr int kTransferringData = 59;

}  // namespace

std::string GroupedBytes(std::uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three: for
    // "1234", i = 1 leaves 3 digits, giving "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

int DownloadPercent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return 0;
  if (received >= total) return 100;
  // The second branch runs only when received * 100 would overflow; since received < total there,
  // total then exceeds max/100, so total/100 is never zero. For example, 50 of 200 gives 25,
  // reported as 26.
  std::uint64_t percent = received <= std::numeric_limits<std::uint64_t>::max() / 100 ? received * 100 / total
                                                                                       : received / (total / 100);
  return percent + 1 > 100 ? 100 : static_cast<int>(percent + 1);
}

std::string DownloadChunkText(std::uint64_t received, std::uint64_t total) {
  std::string text = GroupedBytes(received) + " " + BootstrapText(kBytesReceived);
  if (total != 0) text += ", " + std::to_string(DownloadPercent(received, total)) + BootstrapText(kPercentComplete);
  return text;
}

std::string DownloadStatusText(int code, std::string_view detail, std::uint64_t received, std::uint64_t total) {
  std::string status = code >= 0 && code < kStatusCodes ? BootstrapText(kFirstStatusText + code) : std::string();
  std::string transferring = BootstrapText(kTransferringData);
  // Without the empty checks, an empty transferring text would prefix-match every status and hide
  // it.
  if (!status.empty() && !transferring.empty() && status.rfind(transferring, 0) == 0)
    return DownloadChunkText(received, total);
  if (status.empty()) return std::string(detail);
  return status + " " + std::string(detail);
}

}  // namespace qm::ui
