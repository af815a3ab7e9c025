// Start-up hands the appended script and the language table to their readers
// through files. The files are created new (never an existing one), can be neither
// written nor replaced by anyone else while open, are read back through the same
// handle and vanish when it closes: another process cannot slip its own script in.
#pragma once

#include <optional>
#include <string>

namespace qm {

// Writes data to a new file at the first free name of folder + stem + ext,
// folder + stem + "-2" + ext, ...; returns what reading it back gives, or nothing.
std::optional<std::string> HandOffThroughFile(const std::string& folder, const std::string& stem,
                                              const std::string& ext, const std::string& data);

}  // namespace qm
