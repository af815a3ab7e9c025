/*
 * Pure helpers for continuing an HTTP download, with no I/O. ResumeOffset picks where the range
 * starts, JudgeRangeAnswer reads the GET's status and Content-Range to continue, restart from zero
 * or fail, and ExpectedFileSize gives the final size to check. Numbers must be strict decimal, and
 * anything else yields std::nullopt.
 */
#include "media/http_resume.h"

#include <limits>

#include "script/text.h"

namespace qm::media {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only, and no overflow.
std::optional<uint64_t> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - '0');
    // Rejects a digit that would pass the maximum: "18446744073709551616" fails at its last digit,
    // while "18446744073709551615" is accepted.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

// A partial file of kResumeOverlap + 100 bytes resumes at 100; one no longer than the overlap
// starts over at 0.
uint64_t ResumeOffset(uint64_t partialSize, bool resume) {
  return resume && partialSize > kResumeOverlap ? partialSize - kResumeOverlap : 0;
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  value = Trimmed(value);
  if (!StartsWithNoCase(value, "bytes")) return std::nullopt;
  value = Trimmed(value.substr(5));
  size_t dash = value.find('-'), slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  auto first = Digits(Trimmed(value.substr(0, dash)));
  auto last = Digits(Trimmed(value.substr(dash + 1, slash - dash - 1)));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  std::string_view total = Trimmed(value.substr(slash + 1));
  if (total != "*") {
    range.total = Digits(total);
    if (!range.total || *range.total <= *last) return std::nullopt;
  }
  return range;
}

std::optional<uint64_t> ParseContentLength(std::string_view value) { return Digits(Trimmed(value)); }

// A 206 starting elsewhere, or a 416, restarts only when a range was asked. A plain 200 is
// FromStart even with an offset set.
RangeAnswer JudgeRangeAnswer(int status, uint64_t offset, std::string_view contentRange) {
  if (status == 206) {
    std::optional<ContentRange> range = ParseContentRange(contentRange);
    if (range && range->first == offset) return RangeAnswer::Continue;
    return offset > 0 ? RangeAnswer::Restart : RangeAnswer::Failed;
  }
  if (status == 416 && offset > 0) return RangeAnswer::Restart;
  if (status >= 200 && status < 300) return RangeAnswer::FromStart;
  return RangeAnswer::Failed;
}

std::optional<uint64_t> ExpectedFileSize(int status, std::string_view contentRange, std::string_view contentLength) {
  if (status == 206) {
    std::optional<ContentRange> range = ParseContentRange(contentRange);
    return range ? range->total : std::nullopt;
  }
  return ParseContentLength(contentLength);
}

}  // namespace qm::media
