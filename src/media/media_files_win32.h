// The engine's file system for media provisioning.
#pragma once

#include <optional>
#include <string>

#include "media/media_files.h"

namespace qm::media {

MediaFiles& SystemMediaFilesInstance();

// The SHA-256 of a file in lower-case hexadecimal; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

}  // namespace qm::media
