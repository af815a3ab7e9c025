// Media Center start-menu entries ("Create Media Center", "Delete Media Center"):
// two keys per application identifier under the machine's Media Center
// extensibility key, in the registry view of the script's bitness mode.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "script/command_table.h"

namespace qm {

struct MediaCenterValue {
  std::string name;
  std::variant<std::string, uint32_t> data;
  bool operator==(const MediaCenterValue&) const = default;
};

// The machine's registry below HKEY_LOCAL_MACHINE, in the view of a bitness mode.
class MediaCenterRegistry {
 public:
  virtual ~MediaCenterRegistry() = default;
  // Opens the key, creating it when missing, and writes the values; false when the
  // key cannot be opened.
  virtual bool WriteKey(const std::string& bitnessMode, const std::string& key,
                        const std::vector<MediaCenterValue>& values) = 0;
  virtual bool KeyExists(const std::string& bitnessMode, const std::string& key) = 0;
  // Deletes the key; a key with subkeys stays.
  virtual void DeleteKey(const std::string& bitnessMode, const std::string& key) = 0;
};

struct MediaCenterEntry {
  std::string program;
  std::string context;
  std::string image;
  std::string applicationId;
  std::string title;
};

std::string MediaCenterApplicationKey(const std::string& applicationId);
std::string MediaCenterStartMenuKey(const std::string& applicationId);

// An identifier names one key below the extensibility keys: not empty and without a
// backslash, so it can neither reach the parent keys nor nest below another entry.
bool IsMediaCenterIdentifier(const std::string& applicationId);

void CreateMediaCenterEntry(MediaCenterRegistry& registry, const std::string& bitnessMode,
                            const MediaCenterEntry& entry);
void DeleteMediaCenterEntry(MediaCenterRegistry& registry, const std::string& bitnessMode,
                            const std::string& applicationId);

void RegisterMediaCenterCommands(CommandTable& table, MediaCenterRegistry& registry);

}  // namespace qm
