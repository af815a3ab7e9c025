// The screen's DPI, for the windows the setup lays out itself. The setup is
// DPI-aware (its manifest says so), so Windows does not stretch them: each
// window scales its 96-DPI design by this.
#pragma once

namespace qm::win32 {

// Pixels per logical inch of the screen (96 when it cannot be read).
int ScreenDpi();

// A length designed at 96 DPI, for the screen's DPI.
int ScaledForScreen(int designPixels, int dpi);

}  // namespace qm::win32
