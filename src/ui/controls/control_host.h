// What a control window needs of the dialog host it lives in: the host's
// window (every control is a direct child of it, whatever its logical parent),
// the scale from the design's 96 dpi to the screen, shared fonts and brushes,
// and the way back into the page's handlers.
#pragma once

#include <windows.h>

#include <string>
#include <tuple>
#include <string_view>

#include "ui/handlers/control_handlers.h"

namespace qm::ui {

class WindowControl;

// A font as controls describe it; the host keeps one GDI font per description.
struct FontDesc {
  std::string name = "MS Sans Serif";
  int height = -11;  // pixels at the design's resolution, negative: character height
  bool bold = false, italic = false, underline = false, strikeOut = false;
  int charset = DEFAULT_CHARSET;
  std::uint32_t color = 0xFF000008u;  // clWindowText

  auto Key() const { return std::tie(name, height, bold, italic, underline, strikeOut, charset); }
  bool operator<(const FontDesc& other) const { return Key() < other.Key(); }
};

class ControlHost {
 public:
  virtual ~ControlHost() = default;
  virtual HWND Window() const = 0;
  // Design pixels to screen pixels.
  virtual int Scaled(int designPixels) const = 0;
  virtual HFONT Font(const FontDesc& font) = 0;
  virtual HBRUSH Brush(COLORREF color) = 0;
  // Runs the handler attached to a control's event (nothing while none is).
  virtual void Fire(WindowControl& control, std::string_view event, EventInfo& info) = 0;
  void Fire(WindowControl& control, std::string_view event) {
    EventInfo info;
    Fire(control, event, info);
  }
  // Lays out and shows or hides a control's subtree after its position,
  // visibility or active page changed.
  virtual void Relayout(WindowControl& control) = 0;
  // The control identifier a new window gets.
  virtual int NextControlId() = 0;
  // Paints into dc what lies behind the control (the form and the painted
  // controls below it), so that a control can be see-through.
  virtual void PaintBehind(WindowControl& control, HDC dc) = 0;
};

}  // namespace qm::ui
