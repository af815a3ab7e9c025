// The system's side of the glass look: the state it is in (Windows version,
// themes, desktop composition, screen resolution) and the two calls that
// change a window's frame. Functions missing from the system are looked up at
// run time and skipped. Tests can put a state of their own in place, since
// under Wine the desktop is never composited.
#pragma once

#include <windows.h>

#include <optional>

#include "ui/model/glass_look.h"

namespace qm::ui {

GlassSystem CurrentGlassSystem();

// none: the system's own state again.
void SetGlassSystemForTesting(std::optional<GlassSystem> forced);

// Draws the frame into the client area by the (scaled) margins, all of it
// for a sheet of glass.
void ExtendFrameIntoClient(HWND window, const GlassFrame& scaled);

// Leaves the caption's text and icon out of the frame.
void HideCaptionTextAndIcon(HWND window);

}  // namespace qm::ui
