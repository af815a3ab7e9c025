// Security identifiers in their two forms: the text a script writes
// ("S-1-5-32-544") and the bytes Windows keeps in access lists (revision, count,
// a 48-bit big-endian authority, 32-bit little-endian sub-authorities).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

using SidBytes = std::vector<uint8_t>;

// "S-1-" followed by decimal numbers joined by "-": an authority below 256 and at
// most eight sub-authorities, each fitting 32 bits. Anything else is no identifier
// (a script's account text is then looked up as a name).
std::optional<SidBytes> ParseSid(std::string_view text);

// The text form; empty for bytes that are no well-formed identifier.
std::string SidText(const SidBytes& sid);

// The length of the identifier at the start of data, or 0 when the bytes there do
// not hold a whole one.
size_t SidLength(const uint8_t* data, size_t size);

// Identifiers the commands name without a look-up.
inline constexpr std::string_view kEveryoneSid = "S-1-1-0";
inline constexpr std::string_view kAuthenticatedUsersSid = "S-1-5-11";

}  // namespace qm
