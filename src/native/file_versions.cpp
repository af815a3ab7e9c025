/*
 * Compares a source and target file for the overwrite policy: versions first, write times only
 * when neither side has a usable version; an all-zero version is dropped before either use.
 */
#include "native/file_versions.h"

namespace qm::native {

std::optional<FileVersion> UsableVersion(const std::optional<FileVersion>& version) {
  if (!version || *version == FileVersion{0, 0, 0, 0}) return std::nullopt;
  return version;
}

bool IsNewer(const std::optional<FileVersion>& sourceVersion, const std::optional<int64_t>& sourceTime,
             const std::optional<FileVersion>& targetVersion, const std::optional<int64_t>& targetTime) {
  std::optional<FileVersion> source = UsableVersion(sourceVersion), target = UsableVersion(targetVersion);
  if (source && target) return *source > *target;
  if (target) return false;
  // With neither version usable, a missing time on either side answers false, as do equal times.
  return sourceTime && targetTime && *sourceTime > *targetTime;
}

std::string VersionText(const std::optional<FileVersion>& version) {
  std::optional<FileVersion> v = UsableVersion(version);
  if (!v) return "<no version information>";
  return std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." + std::to_string((*v)[2]) + "." +
         std::to_string((*v)[3]);
}

}  // namespace qm::native
