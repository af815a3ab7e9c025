// The component data file: the text file that keeps the component selections, the
// folders and the persisted variables of a product between runs (in the installer
// cache) or on request (Save/Load Feature Selections). This file knows only the
// text; component_data.h moves it into and out of a run.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct ComponentData {
  // The six lists at the head of the file, in file order.
  enum List : size_t { kComponents, kStates, kDeleted, kHidden, kLocked, kSpace, kListCount };
  std::array<std::vector<std::string>, kListCount> lists;
  // How many of the lists were read whole (ended by their "$" line). A writer sets
  // all of them.
  size_t listsRead = kListCount;
  // TARGETDIR, ALLUSERS, STARTMENU; fewer when the file was cut short.
  std::vector<std::string> folders;
  // The setup's source folder line; absent when the file was cut short before it.
  std::optional<std::string> sourceFolder;
  // Name and value pairs: the persisted variables, then "KUVO64WOW" with the bitness
  // mode, "OVERRIDECACHE" and "NATIVE_ENGINE" with their values. A value's CR LF
  // pairs are kept as the text "$NEWLINE$", which expands back to a line break.
  std::vector<std::pair<std::string, std::string>> settings;
};

inline constexpr std::string_view kBitnessSetting = "KUVO64WOW";

// The file's text, every line ended by CR LF.
std::string FormatComponentData(const ComponentData& data);
// Reads as much of a file's text as is well formed: lists cut short are not taken,
// the folders and the source folder line as far as they are present, and the
// settings up to the last complete pair. Never fails.
ComponentData ParseComponentData(std::string_view text);

}  // namespace qm
