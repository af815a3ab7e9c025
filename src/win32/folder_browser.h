// The shell's folder browser, modal to a window.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace qm::win32 {

// The folder the user chose, or nothing when they cancelled. text is shown
// above the tree.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& text = {});

}  // namespace qm::win32
