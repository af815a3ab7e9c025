// How the HTTP client continues a broken download. A partial archive from an
// earlier attempt is continued 2048 bytes before its end (those bytes are
// fetched again, in case the end was written badly), but only when the server
// really sends that range: a 206 answer whose Content-Range starts there.
// Anything else starts the file again from its first byte. Sizes are 64-bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::media {

inline constexpr uint64_t kResumeOverlap = 2048;

// Where a download starts: with resume, 2048 bytes before the end of a partial
// file of more than 2048 bytes; otherwise at 0.
uint64_t ResumeOffset(uint64_t partialSize, bool resume);

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"), the value of a Content-Range
// header.
struct ContentRange {
  uint64_t first = 0;
  uint64_t last = 0;
  std::optional<uint64_t> total;
};
std::optional<ContentRange> ParseContentRange(std::string_view value);

// A Content-Length value: decimal digits around optional blanks.
std::optional<uint64_t> ParseContentLength(std::string_view value);

// What the answer to a GET from offset means for the file.
enum class RangeAnswer {
  Continue,    // 206 from offset: keep the bytes before offset, append the body
  FromStart,   // a complete body (200): the file is written again from 0
  Restart,     // not the range asked for (another 206 range, 416): ask again from 0
  Failed,      // an error status
};
RangeAnswer JudgeRangeAnswer(int status, uint64_t offset, std::string_view contentRange);

// The size the complete file will have, when the answer tells it: the total of
// the Content-Range of a 206, else the Content-Length of a 200.
std::optional<uint64_t> ExpectedFileSize(int status, std::string_view contentRange, std::string_view contentLength);

}  // namespace qm::media
