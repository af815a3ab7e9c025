// Start-up hands the appended script and the language table to their readers
// through files. The files are created new (never an existing one), can be neither
// written nor replaced by anyone else while open, are read back through the same
// handle and vanish when it closes: another process cannot slip its own script in.
#pragma once

#include <optional>
#include <string>

namespace qm {

// Writes data to a new file at the first free name of folder + stem + ext,
// folder + stem + "-2" + ext, ...; then reads it back into data (in place: a big
// script is held once). False when that fails (data is then unusable).
bool HandOffThroughFile(const std::string& folder, const std::string& stem, const std::string& ext,
                        std::string& data);

}  // namespace qm
