// Pictures of what the user sees, as PNG files (GDI+ encodes them).
#pragma once

#include <windows.h>

#include <string>

namespace qm::uidriver {

// Copies the screen inside the window's rectangle (or the whole screen when
// window is null) to a PNG file. Throws Failure.
void SaveScreenshot(HWND window, const std::string& path);

}  // namespace qm::uidriver
