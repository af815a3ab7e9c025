#include "commands/file_version.h"

#include <optional>
#include <vector>

#include "script/script_error.h"

namespace qm {

namespace {

std::optional<uint64_t> Decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string VersionText(const FileVersion& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
         std::to_string(version[3]);
}

FileVersion ParseReferenceVersion(std::string_view text) {
  std::vector<std::string_view> parts;
  while (parts.size() < 4) {
    size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  FileVersion version{};
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<uint64_t> value = Decimal(parts[i]);
    if (!value && i + 1 < parts.size())
      throw ScriptError("'" + std::string(parts[i]) + "' is not a valid integer value");
    version[i] = value.value_or(0);
  }
  return version;
}

bool IsHigherVersion(const FileVersion& version, const FileVersion& reference) { return version > reference; }

}  // namespace qm
