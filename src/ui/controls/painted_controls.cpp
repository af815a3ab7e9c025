// Controls that paint themselves: panels, bevels, shapes, gauges and images
// (pictures through GDI+). Panels, bevels, shapes and images lie behind the
// controls placed over them.
#include <algorithm>

#include "ui/controls/control_factory.h"
#include "ui/controls/pictures.h"
#include "ui/model/colors.h"
#include "ui/model/range_percent.h"

namespace qm::ui {

namespace {

// A missing or unparsable color gives the fallback value.
COLORREF ColorProperty(Control& control, std::string_view property, std::uint32_t fallback) {
  return ToColorRef(ParseColor(control.Text(property)).value_or(fallback));
}

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// bvNone or an empty kind draws nothing, and any kind other than bvRaised is drawn lowered. Each
// pass draws one 1-pixel ring, 1 pixel further in: the left and top edges in one pen, the right
// and bottom in the other. A width below 1 still draws one ring. The pens are deleted before
// returning.
void DrawBevel(HDC dc, RECT r, std::string_view kind, int width) {
  if (EqualsNoCase(kind, "bvNone") || kind.empty()) return;
  bool raised = EqualsNoCase(kind, "bvRaised");
  HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  for (int i = 0; i < std::max(width, 1); ++i) {
    HGDIOBJ old = ::SelectObject(dc, raised ? light : dark);
    ::MoveToEx(dc, r.left + i, r.bottom - 1 - i, nullptr);
    ::LineTo(dc, r.left + i, r.top + i);
    ::LineTo(dc, r.right - 1 - i, r.top + i);
    ::SelectObject(dc, raised ? dark : light);
    ::LineTo(dc, r.right - 1 - i, r.bottom - 1 - i);
    ::LineTo(dc, r.left + i, r.bottom - 1 - i);
    ::SelectObject(dc, old);
  }
  ::DeleteObject(light);
  ::DeleteObject(dark);
}

class Panel : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;
  bool IsContainer() const override { return true; }

 protected:
  // BevelOuter defaults to raised when not stored. The inner bevel is drawn inside the outer one,
  // moved in by BevelWidth unless the outer is bvNone. The caption defaults to centered, is grey
  // when disabled, and keeps 2 pixels clear on each side.
  void Paint(HDC dc, const RECT& client) override {
    PaintBackground(dc, client);
    RECT r = client;
    int width = static_cast<int>(Number("BevelWidth", 1));
    std::string outer = HasStored("BevelOuter") ? Text("BevelOuter") : "bvRaised";
    DrawBevel(dc, r, outer, width);
    if (!EqualsNoCase(outer, "bvNone")) ::InflateRect(&r, -width, -width);
    DrawBevel(dc, r, Text("BevelInner"), width);
    if (!Flag("ShowCaption", true)) return;
    std::string caption = Text("Caption");
    if (caption.empty()) return;
    HGDIOBJ old = ::SelectObject(dc, host_.Font(EffectiveFont()));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, EffectiveEnabled() ? TextColor() : ::GetSysColor(COLOR_GRAYTEXT));
    std::string alignment = Text("Alignment");
    UINT format = DT_SINGLELINE | DT_VCENTER |
                  (EqualsNoCase(alignment, "taLeftJustify")    ? DT_LEFT
                   : EqualsNoCase(alignment, "taRightJustify") ? DT_RIGHT
                                                               : DT_CENTER);
    ::InflateRect(&r, -2, 0);
    ::DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &r, format);
    ::SelectObject(dc, old);
  }
};

class Bevel : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;
  bool IsContainer() const override { return true; }

 protected:
  // Shape defaults to bsBox, and bsRaised swaps the highlight and shadow colors. Line shapes draw
  // two 1-pixel lines and bsFrame two rectangles 1 pixel apart. bsSpacer draws nothing, and any
  // other shape gets a 1-pixel box bevel.
  void Paint(HDC dc, const RECT& client) override {
    PaintSeeThrough(dc);
    std::string shape = HasStored("Shape") ? Text("Shape") : "bsBox";
    bool raised = EqualsNoCase(Text("Style"), "bsRaised");
    COLORREF first = ::GetSysColor(raised ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    COLORREF second = ::GetSysColor(raised ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    auto line = [&](int x1, int y1, int x2, int y2, COLORREF color) {
      HPEN pen = ::CreatePen(PS_SOLID, 1, color);
      HGDIOBJ old = ::SelectObject(dc, pen);
      ::MoveToEx(dc, x1, y1, nullptr);
      ::LineTo(dc, x2, y2);
      ::SelectObject(dc, old);
      ::DeleteObject(pen);
    };
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    int w = client.right, h = client.bottom;
    if (EqualsNoCase(shape, "bsTopLine")) {
      line(0, 0, w, 0, first), line(0, 1, w, 1, second);
    } else if (EqualsNoCase(shape, "bsBottomLine")) {
      line(0, h - 2, w, h - 2, first), line(0, h - 1, w, h - 1, second);
    } else if (EqualsNoCase(shape, "bsLeftLine")) {
      line(0, 0, 0, h, first), line(1, 0, 1, h, second);
    } else if (EqualsNoCase(shape, "bsRightLine")) {
      line(w - 2, 0, w - 2, h, first), line(w - 1, 0, w - 1, h, second);
    } else if (EqualsNoCase(shape, "bsFrame")) {
      RECT outer = {0, 0, w - 1, h - 1}, inner = {1, 1, w, h};
      ::FrameRect(dc, &outer, host_.Brush(first));
      ::FrameRect(dc, &inner, host_.Brush(second));
    } else if (!EqualsNoCase(shape, "bsSpacer")) {
      DrawBevel(dc, client, raised ? "bvRaised" : "bvLowered", 1);
    }
  }
};

class Shape : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;
  bool IsContainer() const override { return true; }

 protected:
  // psClear and bsClear use stock null objects, and the pen width is at least 1. Square, round
  // square and circle use a square of the smaller side, centered: a 100x60 client gives {20, 0,
  // 80, 60}. The shape is inset by half the pen width so the stroke stays inside. Without a pen,
  // right and bottom grow by 1 to cover the edge pixel that GDI leaves undrawn.
  void Paint(HDC dc, const RECT& client) override {
    PaintSeeThrough(dc);
    bool noPen = EqualsNoCase(Text("Pen.Style"), "psClear");
    bool noBrush = EqualsNoCase(Text("Brush.Style"), "bsClear");
    int penWidth = static_cast<int>(std::max<std::int64_t>(Number("Pen.Width", 1), 1));
    HPEN pen = noPen ? static_cast<HPEN>(::GetStockObject(NULL_PEN))
                     : ::CreatePen(PS_SOLID, penWidth, ColorProperty(*this, "Pen.Color", kBlack));
    HBRUSH brush = noBrush ? static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))
                           : host_.Brush(ColorProperty(*this, "Brush.Color", kWhite));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    RECT r = client;
    std::string shape = Text("Shape");
    if (EqualsNoCase(shape, "stSquare") || EqualsNoCase(shape, "stRoundSquare") || EqualsNoCase(shape, "stCircle")) {
      int side = std::min(r.right, r.bottom);
      r = {(r.right - side) / 2, (r.bottom - side) / 2, (r.right + side) / 2, (r.bottom + side) / 2};
    }
    int inset = noPen ? 0 : penWidth / 2;
    int right = r.right - inset + (noPen ? 1 : 0), bottom = r.bottom - inset + (noPen ? 1 : 0);
    if (EqualsNoCase(shape, "stEllipse") || EqualsNoCase(shape, "stCircle")) {
      ::Ellipse(dc, r.left + inset, r.top + inset, right, bottom);
    } else if (EqualsNoCase(shape, "stRoundRect") || EqualsNoCase(shape, "stRoundSquare")) {
      // The rounding is a quarter of the smaller side.
      int corner = std::min(r.right - r.left, r.bottom - r.top) / 4;
      ::RoundRect(dc, r.left + inset, r.top + inset, right, bottom, corner, corner);
    } else {
      ::Rectangle(dc, r.left + inset, r.top + inset, right, bottom);
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    // Only a pen created here is deleted; the stock pen and the host's brush are not.
    if (!noPen) ::DeleteObject(pen);
  }

  // The click point arrives in client coordinates and is converted to screen coordinates for
  // OnMouseUp.
  void Clicked(int x, int y) override {
    EventInfo info;
    POINT p{x, y};
    ::ClientToScreen(hwnd_, &p);
    info.x = p.x;
    info.y = p.y;
    Fire("OnMouseUp", info);
  }
};

class Gauge : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;

  // MaxValue, MinValue and Progress read as 100, 0 and 0 until stored. PercentDone is always
  // computed, never stored.
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "MaxValue") && !HasStored("MaxValue")) return PropertyRead::Of("100");
    if (EqualsNoCase(property, "MinValue") && !HasStored("MinValue")) return PropertyRead::Of("0");
    if (EqualsNoCase(property, "Progress") && !HasStored("Progress")) return PropertyRead::Of("0");
    if (EqualsNoCase(property, "PercentDone")) return PropertyRead::Of(std::to_string(Percent()));
    return PaintedControl::Get(property);
  }

  // A value for MaxValue, MinValue or Progress that does not parse as a 64-bit integer is rejected
  // with false and not stored.
  bool Set(std::string_view property, std::string_view value) override {
    if ((EqualsNoCase(property, "MaxValue") || EqualsNoCase(property, "MinValue") ||
         EqualsNoCase(property, "Progress")) &&
        !ParseInt64(value))
      return false;
    return PaintedControl::Set(property, value);
  }

 protected:
  // Uses the same defaults of 0, 100 and 0 that Get reports.
  long long Percent() { return PercentOfRange(Number("MinValue", 0), Number("MaxValue", 100), Number("Progress", 0)); }

  // The filled part covers the given percent of the width, left to right, or of the height, bottom
  // to top for gkVerticalBar. At 200 pixels wide and 25 percent, it ends 50 pixels from the left.
  // The percentage text is grey and centered over the whole gauge.
  void Paint(HDC dc, const RECT& client) override {
    RECT r = client;
    ::FillRect(dc, &r, host_.Brush(ColorProperty(*this, "BackColor", kWhite)));
    long long percent = Percent();
    RECT done = r;
    bool vertical = EqualsNoCase(Text("Kind"), "gkVerticalBar");
    if (vertical)
      done.top = r.bottom - static_cast<LONG>((r.bottom - r.top) * percent / 100);
    else
      done.right = r.left + static_cast<LONG>((r.right - r.left) * percent / 100);
    ::FillRect(dc, &done, host_.Brush(ColorProperty(*this, "ForeColor", kBlack)));
    if (!EqualsNoCase(Text("BorderStyle"), "bsNone"))
      ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    if (Flag("ShowText", true)) {
      std::string text = std::to_string(percent) + "%";
      HGDIOBJ old = ::SelectObject(dc, host_.Font(EffectiveFont()));
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(128, 128, 128));
      ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      ::SelectObject(dc, old);
    }
  }
};

class Image : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;
  bool IsContainer() const override { return true; }

  // The three names are checked in order, and each one present with a binary value is passed to
  // LoadDesignData. Values of any other kind are ignored.
  void TakeDesignData(const forms::Object& object) override {
    for (const char* property : {"Picture.Data", "PngImage.Data", "Picture.PngImage.Data"})
      if (const forms::Value* value = object.value_of(property); value && value->kind == forms::ValueKind::Binary)
        picture_.LoadDesignData(value->bytes);
  }

  // If loading fails, nothing is stored and nothing is repainted. On success, the path is kept as
  // CurrentFile and the control repaints.
  bool LoadFromFile(const std::string& path) override {
    if (!picture_.LoadFile(path)) return false;
    Control::Store("CurrentFile", path);
    Invalidate();
    return true;
  }

 protected:
  // By default the picture is drawn at its natural size at the top-left corner, and Stretch fills
  // the client. With Proportional, aspect is kept: a 200x100 picture in a 100x100 client scales by
  // 0.5 to 100x50. Center then centers whichever size results.
  void Paint(HDC dc, const RECT& client) override {
    PaintSeeThrough(dc);
    if (picture_.Empty()) return;
    RECT target = {0, 0, picture_.Width(), picture_.Height()};
    int w = client.right, h = client.bottom;
    if (Flag("Stretch")) {
      target = client;
      if (Flag("Proportional")) {
        double scale = std::min(static_cast<double>(w) / picture_.Width(), static_cast<double>(h) / picture_.Height());
        int pw = static_cast<int>(picture_.Width() * scale), ph = static_cast<int>(picture_.Height() * scale);
        target = {0, 0, pw, ph};
      }
    }
    if (Flag("Center")) {
      int pw = target.right - target.left, ph = target.bottom - target.top;
      target = {(w - pw) / 2, (h - ph) / 2, (w - pw) / 2 + pw, (h - ph) / 2 + ph};
    }
    picture_.Draw(dc, target);
  }

 private:
  Picture picture_;
};

}  // namespace

// Any class not named here, including images, PNG images and the form shape, becomes an Image.
std::unique_ptr<WindowControl> MakePaintedControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TPanel") return std::make_unique<Panel>(cls, name, host);
  if (cls == "TBevel") return std::make_unique<Bevel>(cls, name, host);
  if (cls == "TShape") return std::make_unique<Shape>(cls, name, host);
  if (cls == "TGauge") return std::make_unique<Gauge>(cls, name, host);
  // Images, PNG images and the form shape show a picture.
  return std::make_unique<Image>(cls, name, host);
}

}  // namespace qm::ui
