/*
 * Reads the state of the system's glass look and changes a window's frame. The desktop window
 * manager and theme functions are looked up by name in dwmapi.dll and uxtheme.dll. When a lookup
 * yields no function, composition is reported off and the frame calls return without effect. A
 * state set for tests replaces the whole read-out until it is cleared with an empty optional.
 */
#include "ui/host/glass_system.h"

#include "ui/controls/window_control.h"
#include "win32/handles.h"

namespace qm::ui {

namespace {

// When set, CurrentGlassSystem returns this state unchanged instead of asking the system.
std::optional<GlassSystem> forcedSystem;

// The desktop window manager's library, loaded once for the process.
const win32::Library& DwmLibrary() {
  // As a function-local static it is loaded on the first call and shared by every later one.
  static const win32::Library dwm = win32::Library::LoadSystem("dwmapi.dll");
  return dwm;
}

const win32::Library& ThemeLibrary() {
  static const win32::Library theme = win32::Library::LoadSystem("uxtheme.dll");
  return theme;
}

// Same field order as the desktop window manager's MARGINS, whose address is handed to
// DwmExtendFrameIntoClientArea.
struct Margins {
  int left, right, top, bottom;
};

}  // namespace

GlassSystem CurrentGlassSystem() {
  if (forcedSystem) return *forcedSystem;
  GlassSystem system;
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // If GetVersionExA fails, majorVersion keeps the value GlassSystem was constructed with.
  if (::GetVersionExA(&version)) system.majorVersion = static_cast<int>(version.dwMajorVersion);
  system.themesActive = VisualThemesActive();
  using IsCompositedFn = HRESULT(WINAPI*)(BOOL*);
  if (auto composited = DwmLibrary().Function<IsCompositedFn>("DwmIsCompositionEnabled")) {
    BOOL on = FALSE;
    // Counts as on only when the call succeeds and also reports TRUE. Without the function, the
    // field stays as constructed.
    system.compositionOn = SUCCEEDED(composited(&on)) && on;
  }
  HDC screen = ::GetDC(nullptr);
  // Horizontal pixels per logical inch of the screen, for example 144 at 150% scaling.
  system.dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return system;
}

void SetGlassSystemForTesting(std::optional<GlassSystem> forced) { forcedSystem = forced; }

void ExtendFrameIntoClient(HWND window, const GlassFrame& scaled) {
  using ExtendFn = HRESULT(WINAPI*)(HWND, const Margins*);
  auto extend = DwmLibrary().Function<ExtendFn>("DwmExtendFrameIntoClientArea");
  if (!extend) return;
  // Margins of -1 on all sides turn the whole client area into glass.
  Margins margins = scaled.sheetOfGlass ? Margins{-1, -1, -1, -1}
                                        : Margins{scaled.left, scaled.right, scaled.top, scaled.bottom};
  extend(window, &margins);
}

void HideCaptionTextAndIcon(HWND window) {
  constexpr int kNonClientAttribute = 1;  // WTA_NONCLIENT
  constexpr DWORD kNoCaptionTextAndIcon = 3;
  // Laid out as flags, then mask. Putting the same bits in both selects those options and switches
  // them on.
  struct Options {
    DWORD flags, mask;
  } options = {kNoCaptionTextAndIcon, kNoCaptionTextAndIcon};
  using SetAttributeFn = HRESULT(WINAPI*)(HWND, int, void*, DWORD);
  if (auto set = ThemeLibrary().Function<SetAttributeFn>("SetWindowThemeAttribute"))
    set(window, kNonClientAttribute, &options, sizeof options);
}

}  // namespace qm::ui
