/*
 * Reads the screen's vertical DPI from a screen device context and scales 96-DPI lengths by it.
 */
#include "win32/screen_dpi.h"

#include <windows.h>

namespace qm::win32 {

int ScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int ScaledForScreen(int designPixels, int dpi) { return ::MulDiv(designPixels, dpi, 96); }

}  // namespace qm::win32
