// Web media archives: the files of a web media block as one 7z archive of
// package layout 2, which the vendor puts on a web server and the setup
// downloads. The files are packed with LZMA2 in solid blocks of about a block
// size each, which the archive library decodes side by side; with a password,
// their data and the header (the file names) are encrypted with AES-256, as
// the archive library expects. Every entry lies below one top folder named
// after the block.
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

// The block size when the source names none, for two cores and a 100 MB
// payload: seven blocks keep both threads busy to the end (32 MiB leaves one
// thread a 4 MiB tail while the other decodes a whole block; 64 MiB makes two
// unequal blocks), for an archive under 1 % larger than one solid block. The
// archive benchmark's "blocks" section measures it.
constexpr uint64_t kDefaultWebMediaBlockSize = uint64_t{16} << 20;

// Writes the archive. password (UTF-8) may be empty; blockSize 0 makes one
// solid block. Throws a BuildError naming the file that cannot be read or the
// archive that cannot be written.
WrittenArchive WriteWebMediaArchive(const std::vector<ArchiveEntry>& entries, const std::filesystem::path& archive,
                                    const std::string& password, uint64_t blockSize = kDefaultWebMediaBlockSize,
                                    const ProgressFn& progress = {});

// The SHA-256 of a file in lower-case hexadecimal.
std::string FileSha256(const std::filesystem::path& file);

}  // namespace qm::builder
