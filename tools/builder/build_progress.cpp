/*
 * Turns build figures into text for a user. FormatSize scales a byte count by 1024 into a unit,
 * and FormatSummary joins a BuildSummary's counts and sizes into one line. TerminalProgress draws
 * a step's count on a single terminal line, returning to its start with a carriage return. It
 * remembers the widest line drawn, so each redraw and Clear can blank whatever is left of it.
 */
#include "builder/build_progress.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>

namespace qm::builder {

std::string FormatSize(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // Divides while the value reaches 1024 and a larger unit remains. Example: 3,145,728 bytes is
  // 3072 after the first division and 3.0 after the second, giving "3.0 MB". Past TB the value is
  // not divided further.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string FormatSummary(const BuildSummary& s) {
  auto files = [](uint64_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  std::string line = "built " + s.outputFolder + ": " + s.program + ", " + s.archive + " (" +
                     files(s.archived.files) + ", " + FormatSize(s.archived.bytes) + ", compressed " +
                     FormatSize(s.archiveSize) + ")";
  if (s.hasData) line += ", data (" + files(s.data.files) + ", " + FormatSize(s.data.bytes) + ")";
  if (s.web.files > 0)
    line += ", web (" + std::to_string(s.web.files) + (s.web.files == 1 ? " archive, " : " archives, ") +
            FormatSize(s.web.bytes) + ")";
  char time[32];
  std::snprintf(time, sizeof time, " in %.1f s", s.seconds);
  return line + time;
}

void TerminalProgress::Show(std::string_view step, uint64_t done, uint64_t total) {
  auto now = std::chrono::steady_clock::now();
  // Skips a redraw within 100 ms of the last one, but draws the final count (done not below
  // total), so the line ends complete.
  if (done < total && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  char counts[64];
  std::snprintf(counts, sizeof counts, ": %" PRIu64 "/%" PRIu64, done, total);
  std::string line = std::string(step) + counts;
  std::fprintf(out_, "\r%s", line.c_str());
  // Blank out the rest of a longer line shown before.
  if (line.size() < shown_) std::fprintf(out_, "%*s", static_cast<int>(shown_ - line.size()), "");
  // Keeps the widest line rather than the latest, so Clear blanks everything drawn since the last
  // Clear.
  shown_ = std::max(shown_, line.size());
  std::fflush(out_);
}

void TerminalProgress::Clear() {
  if (shown_ == 0) return;
  std::fprintf(out_, "\r%*s\r", static_cast<int>(shown_), "");
  std::fflush(out_);
  shown_ = 0;
}

}  // namespace qm::builder
