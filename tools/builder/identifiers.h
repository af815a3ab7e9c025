// Identifiers the compiled script gives every command: a GUID (its parameter block
// starts with it) and an 8-hex-digit header id (its file-catalog group and Windows
// Installer condition). Both are derived from the product code and the command's
// ordinal, so that building the same source twice gives the same script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::builder {

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case) of a GUID
// written with or without braces, in any letter case; nothing when text is not one.
std::optional<std::string> NormalizeGuid(std::string_view text);

// A name-based GUID (version 5 layout) in the product code's namespace. attempt > 0
// gives the alternatives used when an earlier candidate collides.
std::string DeriveCommandGuid(std::string_view productCode, size_t ordinal, unsigned attempt);
std::string DeriveCommandHeader(std::string_view productCode, size_t ordinal, unsigned attempt);

struct CommandIds {
  std::vector<std::string> guids;
  std::vector<std::string> headers;
};

// Ids for count commands. The parameter accessor finds a block by the first line
// equal to its GUID (ignoring case), and the header look-up finds a command by the
// first line equal to its index in decimal; so no GUID may equal another GUID or any
// parameter line, and no header may repeat or consist of decimal digits only.
// A candidate that breaks a rule is replaced by the next attempt.
CommandIds DeriveCommandIds(std::string_view productCode, size_t count,
                            const std::vector<std::string>& parameterLines);

}  // namespace qm::builder
