// Pictures of windows for the test artifacts: what the window shows on screen,
// written as PNG to build/win32/artifacts/screenshots/<name>.png.
#pragma once

#include <windows.h>

#include <string>

namespace qm::ui::testing {

// False when the picture could not be taken or written.
bool SaveScreenshot(HWND window, const std::string& name);

}  // namespace qm::ui::testing
