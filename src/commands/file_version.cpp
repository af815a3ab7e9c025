#include "commands/file_version.h"

#include "script/conditions.h"

namespace qm {

std::string VersionText(const FileVersion& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
         std::to_string(version[3]);
}

bool IsHigherVersion(const FileVersion& version, const FileVersion& reference) { return version > reference; }

// The same reading of version texts as the version comparison of conditions.
bool IsHigherVersion(const FileVersion& version, std::string_view referenceText) {
  return VersionGreater(VersionText(version), referenceText);
}

}  // namespace qm
