// The texts a web download shows while it runs: byte counts grouped by
// thousands, the share done in per cent, and the status words of the URL
// download callback (engine texts 54 to 87, one per status code).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::ui {

// 1234567 -> "1,234,567".
std::string GroupedBytes(std::uint64_t bytes);

// position * 100 / total + 1, at most 100. While the total is unknown (0) the
// download shows no percentage and reports 0.
int DownloadPercent(std::uint64_t received, std::uint64_t total);

// "<bytes> bytes received", then ", <n>% complete" when the total is known.
std::string DownloadChunkText(std::uint64_t received, std::uint64_t total);

// The text of a status callback: the status word of code (0 to 33) and the
// detail, or the detail alone for a code without a word. While data is
// transferred the byte count replaces it.
std::string DownloadStatusText(int code, std::string_view detail, std::uint64_t received, std::uint64_t total);

}  // namespace qm::ui
