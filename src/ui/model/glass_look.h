// The glass look of a page: a band of the window frame drawn into the client
// area (or the whole client area, a "sheet of glass") on Windows Vista and
// later. What a page does depends on the system's state and on the form's
// glass frame; the decisions live here, free of the window system, so they
// can be tested over any state. The dialog host applies them:
//  - with desktop composition on, the frame is extended into the client area
//    and the glass parts are left for the system to draw;
//  - with themes but without composition, a design that asks for it
//    (OnPaint = FormPaint) fills the glass parts with the caption colour, and
//    a single-border form takes a themed, sizeable-looking frame;
//  - a band gets a one-pixel separator line under it, blue where themes draw
//    the frame and grey where they do not, and a white form turns to the
//    button-face colour where no themes draw;
//  - the glass parts drag the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/model/control.h"

namespace qm::ui {

// What the system offers.
struct GlassSystem {
  int majorVersion = 5;  // of Windows
  bool themesActive = false;
  bool compositionOn = false;
  int dpi = 96;  // horizontal, of the screen

  bool operator==(const GlassSystem&) const = default;
};

// The form's glass frame as the design sets it (margins at 96 dpi).
struct GlassFrame {
  bool enabled = false;
  bool sheetOfGlass = false;
  int left = 0, top = 0, right = 0, bottom = 0;
};

GlassFrame GlassFrameOf(Control& form);

// The margins at the screen's resolution, each rounded to the nearest pixel
// (halves to even).
GlassFrame ScaledGlassFrame(const GlassFrame& frame, int dpi);

// Glass is in effect on Vista and later when the form enables it and the
// desktop is composited; in the case without composition, when the form
// enables it and themes are active.
bool GlassInEffect(const GlassSystem& system, const GlassFrame& frame);
bool GlassInEffectWithoutComposition(const GlassSystem& system, const GlassFrame& frame);

// Whether the form has glass parts at all: a band on top or a sheet.
bool HasGlassBand(const GlassFrame& frame);

// The caption's text and icon are hidden (they would sit on the glass).
bool HidesCaption(const GlassSystem& system, const GlassFrame& frame);

// A single-border form takes a sizeable (themed) frame, 10 pixels larger each
// way, that refuses every resize.
bool TakesThemedFrame(const GlassSystem& system, const GlassFrame& frame, std::string_view borderStyle);

// The glass parts are filled with the caption colour by the page itself.
bool PaintsGlassParts(const GlassSystem& system, const GlassFrame& frame);

// The colour of the separator under a band, none without a band on top.
std::optional<std::uint32_t> SeparatorColor(const GlassSystem& system, const GlassFrame& frame);

// Where no themes draw, a white form takes the button-face colour.
bool WhiteBecomesButtonFace(const GlassSystem& system);

// Whether a client point lies on the glass parts of a client area of the
// given size (scaled margins); they drag the window.
bool OnGlass(const GlassFrame& scaled, int width, int height, int x, int y);

}  // namespace qm::ui
