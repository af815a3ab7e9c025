// Web media archives: the files of a web media block as one 7z archive of
// package layout 2, which the vendor puts on a web server and the setup
// downloads. The archive is one solid LZMA2 block; with a password, its data
// and its header (the file names) are encrypted with AES-256, as the archive
// library expects. Every entry lies below one top folder named after the block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_progress.h"

namespace qm::builder {

struct ArchiveEntry {
  std::string name;  // path inside the archive, "\" separated, UTF-8
  std::filesystem::path source;
};

struct WrittenArchive {
  std::string sha256;  // of the archive file, lower-case hexadecimal
  uint64_t size = 0;   // of the archive file
};

// Writes the archive. password (UTF-8) may be empty. Throws a BuildError naming
// the file that cannot be read or the archive that cannot be written.
WrittenArchive WriteWebMediaArchive(const std::vector<ArchiveEntry>& entries, const std::filesystem::path& archive,
                                    const std::string& password, const ProgressFn& progress = {});

// The SHA-256 of a file in lower-case hexadecimal.
std::string FileSha256(const std::filesystem::path& file);

}  // namespace qm::builder
