// The Start-screen pin option of a shortcut file (Windows 8 and later): the
// shell property System.AppUserModel.StartPinOption, written through the
// shell link object's property store; and the other properties of the same
// set (application identifier, pinning and new-install flags). Callers
// initialise COM on their thread.
#pragma once

#include <cstdint>
#include <string>

namespace qm::ui {

// 1: the shortcut is not pinned to the Start screen when it is installed.
inline constexpr std::uint32_t kNoPinOnInstall = 1;

// Writes the option and saves the shortcut; false when any step fails.
bool WriteStartPinOption(const std::string& shortcutPath, std::uint32_t option);

// The other application-model properties of a shortcut (same property set,
// identifier given), written the same way.
bool WriteShortcutFlag(const std::string& shortcutPath, std::uint32_t propertyId, bool value);
bool WriteShortcutText(const std::string& shortcutPath, std::uint32_t propertyId, const std::string& text);

// Windows 8 (6.2) or later: the Start screen reads the option.
bool StartScreenSupported();

}  // namespace qm::ui
