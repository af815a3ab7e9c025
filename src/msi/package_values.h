// The values the package edits write, worked out before any database is
// touched: a property value as the package's own actions expect it, the
// platform of the summary's template for a bitness mode, and a component's
// attributes for that mode.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::msi {

// Summary information properties the edits read and write.
inline constexpr unsigned kSummaryTemplate = 7;
inline constexpr unsigned kSummaryPackageCode = 9;
inline constexpr unsigned kSummaryWordCount = 15;
// Long file names, uncompressed source (the files lie loose below the source
// folder), an original source image, no elevated privileges required.
inline constexpr int kNoElevationWordCount = 8;

// "$NEWLINE$" back to CR LF, and every single quote written "$QUOTE$": the
// package's actions turn the quotes back themselves.
std::string PackageValue(std::string_view value);

// "Intel" for "Win32", "Intel64" for "ia64", "x64" for "x64".
std::string PlatformFor(std::string_view bitnessMode);

// The summary's template "platform;languages", split at its first ";".
std::pair<std::string, std::string> SplitTemplate(std::string_view text);

// A component's attributes after a change of platform: the bit 512 is cleared;
// the 64-bit bit (256) is set when the mode is not "Win32" and 512 was clear,
// and cleared otherwise.
int ComponentAttributesFor(int attributes, std::string_view bitnessMode);

// The value of MsiHiddenProperties: the package's own list with the names
// added that it lacks (names compared without regard to case).
std::string MergeHiddenProperties(std::string_view existing, const std::vector<std::string>& names);

}  // namespace qm::msi
