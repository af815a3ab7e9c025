// Labels and static texts: STATIC windows. A label reports clicks (its button
// role); a glowing label draws its text bold where no visual themes glow it;
// the movie frame and the glass component keep their place with a plain text.
#include "texts/bootstrap_texts.h"
#include "ui/controls/control_factory.h"

namespace qm::ui {

namespace {

constexpr int kCannotPlayMovie = 112;  // "Unable to play Flash movie"

class TextControl : public WindowControl {
 public:
  using WindowControl::WindowControl;

  bool OnCommand(WORD code) override {
    if (code == STN_CLICKED) {
      EventInfo info;
      DWORD pos = ::GetMessagePos();
      info.x = static_cast<short>(LOWORD(pos));
      info.y = static_cast<short>(HIWORD(pos));
      Fire("OnClick", info);
      return true;
    }
    return false;
  }

  HBRUSH OnControlColor(HDC dc) override {
    HBRUSH brush = WindowControl::OnControlColor(dc);
    if (Flag("Transparent", false)) ::SetBkMode(dc, TRANSPARENT);
    return brush;
  }

  FontDesc EffectiveFontForGlow() {
    FontDesc font = EffectiveFont();
    if (IsA("TGlowLabel") && Flag("Glow", false) && !VisualThemesActive()) font.bold = true;
    return font;
  }

  bool Set(std::string_view property, std::string_view value) override {
    bool done = WindowControl::Set(property, value);
    if (EqualsNoCase(property, "Glow")) FontChanged();
    return done;
  }

  // The movie frame keeps the place of a movie it cannot play, and says so.
  bool LoadFromFile(const std::string& path) override {
    if (!IsA("TFlashFrame")) return WindowControl::LoadFromFile(path);
    Control::Store("CurrentFile", path);
    Set("Caption", BootstrapText(kCannotPlayMovie));
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = SS_NOTIFY;
    std::string alignment = Text("Alignment");
    if (EqualsNoCase(alignment, "taRightJustify"))
      style |= SS_RIGHT;
    else if (EqualsNoCase(alignment, "taCenter"))
      style |= SS_CENTER;
    else if (!Flag("WordWrap", IsA("TStaticText")))
      style |= SS_LEFTNOWORDWRAP;
    if (!Flag("ShowAccelChar", true)) style |= SS_NOPREFIX;
    std::string border = Text("BorderStyle");
    if (EqualsNoCase(border, "sbsSunken"))
      style |= SS_SUNKEN;
    else if (EqualsNoCase(border, "sbsSingle"))
      style |= WS_BORDER;
    if (IsA("TVistaGlass")) Control::Set("Visible", "False");  // a component, nothing to see
    return MakeWindow("STATIC", style, 0, bounds, Stored("Caption"));
  }

  void FontChanged() override {
    if (IsA("TGlowLabel") && hwnd_)
      ::SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host_.Font(EffectiveFontForGlow())), TRUE);
  }
};

// Labels paint themselves, so that a transparent one shows what lies behind
// it (a banner, a shape); the caption is the window's text as well.
class Label : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;

 protected:
  void Paint(HDC dc, const RECT& client) override {
    if (Flag("Transparent", false))
      PaintSeeThrough(dc);
    else
      PaintBackground(dc, client);
    std::string caption = Text("Caption");
    if (caption.empty()) return;
    FontDesc font = EffectiveFont();
    if (IsA("TGlowLabel") && Flag("Glow", false) && !VisualThemesActive()) font.bold = true;
    HGDIOBJ old = ::SelectObject(dc, host_.Font(font));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, EffectiveEnabled() ? ToColorRef(font.color) : ::GetSysColor(COLOR_GRAYTEXT));
    std::string alignment = Text("Alignment");
    UINT format = DT_EXPANDTABS | (EqualsNoCase(alignment, "taRightJustify") ? DT_RIGHT
                                   : EqualsNoCase(alignment, "taCenter")     ? DT_CENTER
                                                                             : DT_LEFT);
    if (Flag("WordWrap", false)) format |= DT_WORDBREAK;
    if (!Flag("ShowAccelChar", true)) format |= DT_NOPREFIX;
    RECT r = client;
    std::string layout = Text("Layout");
    if (EqualsNoCase(layout, "tlCenter") || EqualsNoCase(layout, "tlBottom")) {
      RECT measured = client;
      ::DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, format | DT_CALCRECT);
      int height = measured.bottom - measured.top;
      r.top = EqualsNoCase(layout, "tlCenter") ? (client.bottom - height) / 2 : client.bottom - height;
    }
    ::DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &r, format);
    ::SelectObject(dc, old);
  }
};

}  // namespace

std::unique_ptr<WindowControl> MakeTextControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TLabel" || cls == "TGlowLabel") return std::make_unique<Label>(cls, name, host);
  return std::make_unique<TextControl>(cls, name, host);
}

}  // namespace qm::ui
