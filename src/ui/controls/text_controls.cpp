// Labels and static texts: STATIC windows. A label reports clicks (its button
// role); a glowing label draws its text bold where no visual themes glow it;
// the movie frame and the glass component keep their place with a plain text.
#include "ui/controls/control_factory.h"

namespace qm::ui {

namespace {

bool ThemesActive() {
  using IsAppThemedFn = BOOL(WINAPI*)();
  HMODULE theme = ::GetModuleHandleA("uxtheme.dll");
  if (!theme) theme = ::LoadLibraryA("uxtheme.dll");
  auto isThemed = theme ? reinterpret_cast<IsAppThemedFn>(reinterpret_cast<void*>(::GetProcAddress(theme, "IsAppThemed"))) : nullptr;
  return isThemed && isThemed();
}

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

  FontSpec EffectiveFontForGlow() {
    FontSpec font = EffectiveFont();
    if (IsA("TGlowLabel") && Flag("Glow", false) && !ThemesActive()) font.bold = true;
    return font;
  }

  bool Set(std::string_view property, std::string_view value) override {
    bool done = WindowControl::Set(property, value);
    if (EqualsNoCase(property, "Glow")) FontChanged();
    return done;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = SS_NOTIFY;
    std::string alignment = Text("Alignment");
    if (EqualsNoCase(alignment, "taRightJustify")) style |= SS_RIGHT;
    else if (EqualsNoCase(alignment, "taCenter")) style |= SS_CENTER;
    else if (!Flag("WordWrap", IsA("TStaticText"))) style |= SS_LEFTNOWORDWRAP;
    if (!Flag("ShowAccelChar", true)) style |= SS_NOPREFIX;
    std::string border = Text("BorderStyle");
    if (EqualsNoCase(border, "sbsSunken")) style |= SS_SUNKEN;
    else if (EqualsNoCase(border, "sbsSingle")) style |= WS_BORDER;
    if (IsA("TVistaGlass")) Control::Set("Visible", "False");  // a component, nothing to see
    return MakeWindow("STATIC", style, 0, bounds, Stored("Caption"));
  }

  void FontChanged() override {
    if (IsA("TGlowLabel") && hwnd_)
      ::SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host_.Font(EffectiveFontForGlow())), TRUE);
  }
};

}  // namespace

std::unique_ptr<WindowControl> MakeTextControl(const std::string& cls, const std::string& name, ControlHost& host) {
  return std::make_unique<TextControl>(cls, name, host);
}

}  // namespace qm::ui
