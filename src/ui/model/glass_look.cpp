/*
 * Turns a form's GlassFrame design properties and the system's Windows version, theme and
 * composition state into the yes-or-no decisions, the separator colour and the DPI-scaled margins
 * a dialog host uses to draw glass. GlassFrameOf reads the design values and ScaledGlassFrame
 * converts them before OnGlass tests points. The other predicates only read the two structures, so
 * they can be called in any order.
 */
#include "ui/model/glass_look.h"

#include <cmath>

namespace qm::ui {

namespace {

constexpr int kVista = 6;
constexpr std::uint32_t kThemedSeparator = 0xD6BFA9;  // RGB(169, 191, 214) as 0x00BBGGRR
constexpr std::uint32_t kPlainSeparator = 0xDFDFDF;   // RGB(223, 223, 223)

// Scales a 96-dpi margin; std::nearbyint rounds in the current rounding mode, so at 120 dpi a
// margin of 2 gives 2.5 and becomes 2, while 5 gives 6.25 and becomes 6.
int Scale(int margin, int dpi) {
  return static_cast<int>(std::nearbyint(static_cast<double>(margin) * dpi / 96.0));  // halves to even
}

}  // namespace

GlassFrame GlassFrameOf(Control& form) {
  GlassFrame frame;
  frame.enabled = form.Flag("GlassFrame.Enabled", false);
  frame.sheetOfGlass = form.Flag("GlassFrame.SheetOfGlass", false);
  frame.left = static_cast<int>(form.Number("GlassFrame.Left", 0));
  frame.top = static_cast<int>(form.Number("GlassFrame.Top", 0));
  frame.right = static_cast<int>(form.Number("GlassFrame.Right", 0));
  frame.bottom = static_cast<int>(form.Number("GlassFrame.Bottom", 0));
  return frame;
}

GlassFrame ScaledGlassFrame(const GlassFrame& frame, int dpi) {
  GlassFrame scaled = frame;
  scaled.bottom = Scale(frame.bottom, dpi);
  scaled.top = Scale(frame.top, dpi);
  scaled.left = Scale(frame.left, dpi);
  scaled.right = Scale(frame.right, dpi);
  return scaled;
}

bool GlassInEffect(const GlassSystem& system, const GlassFrame& frame) {
  return system.majorVersion >= kVista && frame.enabled && system.compositionOn;
}

bool GlassInEffectWithoutComposition(const GlassSystem& system, const GlassFrame& frame) {
  return system.majorVersion >= kVista && frame.enabled && system.themesActive;
}

bool HasGlassBand(const GlassFrame& frame) { return frame.sheetOfGlass || frame.top > 0; }

bool HidesCaption(const GlassSystem& system, const GlassFrame& frame) {
  return frame.enabled && HasGlassBand(frame) && system.themesActive;
}

bool TakesThemedFrame(const GlassSystem& system, const GlassFrame& frame, std::string_view borderStyle) {
  return frame.enabled && system.majorVersion >= kVista && system.themesActive && !system.compositionOn &&
         EqualsNoCase(borderStyle, "bsSingle") && frame.top > 0;
}

bool PaintsGlassParts(const GlassSystem& system, const GlassFrame& frame) {
  return frame.enabled && system.majorVersion >= kVista && system.themesActive && !system.compositionOn;
}

// Only the top margin is checked, so a sheet of glass with a zero top margin gets no separator.
std::optional<std::uint32_t> SeparatorColor(const GlassSystem& system, const GlassFrame& frame) {
  if (frame.top == 0) return std::nullopt;
  return system.majorVersion >= kVista && system.themesActive ? kThemedSeparator : kPlainSeparator;
}

bool WhiteBecomesButtonFace(const GlassSystem& system) {
  return system.majorVersion < kVista || !system.themesActive;
}

// Without a sheet, the glass is the frame of margins around an inner rectangle: with width 400 and
// right margin 10, x 389 is inside and x 390 is on glass.
bool OnGlass(const GlassFrame& scaled, int width, int height, int x, int y) {
  if (!scaled.enabled) return false;
  if (scaled.sheetOfGlass) return true;
  bool inside = x >= scaled.left && x < width - scaled.right && y >= scaled.top && y < height - scaled.bottom;
  return !inside;
}

}  // namespace qm::ui
