#include "ui/controls/window_control.h"

#include <algorithm>

#include "ui/model/charsets.h"
#include "ui/model/colors.h"
#include "win32/library_search.h"

namespace qm::ui {

namespace {

constexpr const char* kPaintedClass = "QuillmerePainted";

bool HasFontProperties(Control& control) {
  for (const char* key : {"Font.Name", "Font.Height", "Font.Size", "Font.Style", "Font.Charset", "Font.Color"})
    if (control.HasStored(key)) return true;
  return false;
}

int CharsetOf(const std::string& text, int fallback) {
  if (auto named = CharsetByName(text)) return named->value;
  if (auto number = ParseInt32(text)) return *number;
  return fallback;
}

}  // namespace

COLORREF ToColorRef(std::uint32_t color) {
  if (IsSystemColor(color)) return ::GetSysColor(static_cast<int>(color & 0xFF));
  if (color == kColorNone || color == kColorDefault) return ::GetSysColor(COLOR_BTNFACE);
  return color & 0x00FFFFFF;
}

bool VisualThemesActive() {
  using IsAppThemedFn = BOOL(WINAPI*)();
  static IsAppThemedFn isThemed = [] {
    HMODULE theme = win32::LoadSystemLibrary("uxtheme.dll");
    return theme ? reinterpret_cast<IsAppThemedFn>(reinterpret_cast<void*>(::GetProcAddress(theme, "IsAppThemed")))
                 : nullptr;
  }();
  return isThemed && isThemed();
}

WindowControl::WindowControl(std::string className, std::string name, ControlHost& host)
    : Control(std::move(className), std::move(name)), host_(host) {}

WindowControl::~WindowControl() { DestroyHandle(); }

void WindowControl::DestroyHandle() {
  if (hwnd_) {
    ::RemovePropA(hwnd_, kNameProperty);
    ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  if (nameAtom_) ::GlobalDeleteAtom(nameAtom_);
  nameAtom_ = 0;
}

WindowControl* WindowControl::LogicalParent() const { return dynamic_cast<WindowControl*>(Parent()); }

void WindowControl::Create() {
  id_ = host_.NextControlId();
  hwnd_ = CreateHandle(WindowBounds());
  if (!hwnd_) return;
  nameAtom_ = ::GlobalAddAtomA(Name().c_str());
  if (nameAtom_) ::SetPropA(hwnd_, kNameProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(nameAtom_)));
  ::SetWindowLongPtrA(hwnd_, GWLP_ID, id_);
  ApplyFont();
}

HWND WindowControl::MakeWindow(const char* windowClass, DWORD style, DWORD exStyle, const RECT& bounds,
                               const std::string& text) {
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  style &= ~WS_VISIBLE;  // ApplyState shows what is visible
  if (TakesFocus() && Flag("TabStop", true)) style |= WS_TABSTOP;
  return ::CreateWindowExA(exStyle, windowClass, text.c_str(), style, bounds.left, bounds.top,
                           bounds.right - bounds.left, bounds.bottom - bounds.top, host_.Window(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), ::GetModuleHandleA(nullptr), this);
}

POINT WindowControl::ClientOrigin() {
  WindowControl* parent = LogicalParent();
  if (!parent) return {0, 0};  // the form's client area
  POINT origin = parent->ClientOrigin();
  POINT offset = parent->ChildOffset();
  return {origin.x + offset.x + host_.Scaled(static_cast<int>(Number("Left", 0))),
          origin.y + offset.y + host_.Scaled(static_cast<int>(Number("Top", 0)))};
}

RECT WindowControl::HostBounds() {
  POINT origin = ClientOrigin();
  int width = host_.Scaled(static_cast<int>(Number("Width", 0)));
  int height = host_.Scaled(static_cast<int>(Number("Height", 0)));
  return {origin.x, origin.y, origin.x + std::max(width, 0), origin.y + std::max(height, 0)};
}

bool WindowControl::EffectiveVisible() {
  if (!OwnVisible()) return false;
  WindowControl* parent = LogicalParent();
  if (!parent) return true;
  return parent->ShowsChild(*this) && parent->EffectiveVisible();
}

bool WindowControl::EffectiveEnabled() {
  if (!OwnEnabled()) return false;
  WindowControl* parent = LogicalParent();
  return !parent || parent->EffectiveEnabled();
}

FontDesc WindowControl::EffectiveFont() {
  WindowControl* parent = LogicalParent();
  FontDesc font = parent ? parent->EffectiveFont() : FontDesc{};
  bool own = !parent || (HasStored("ParentFont") ? !Flag("ParentFont", true) : HasFontProperties(*this));
  if (!own) return font;
  if (HasStored("Font.Name")) font.name = Stored("Font.Name");
  if (HasStored("Font.Height"))
    font.height = static_cast<int>(ParseInt32(Stored("Font.Height")).value_or(font.height));
  else if (HasStored("Font.Size"))
    font.height = -::MulDiv(ParseInt32(Stored("Font.Size")).value_or(8), 96, 72);
  if (HasStored("Font.Style")) {
    std::string style = Stored("Font.Style");
    font.bold = FindNoCase(style, "fsBold") != std::string::npos;
    font.italic = FindNoCase(style, "fsItalic") != std::string::npos;
    font.underline = FindNoCase(style, "fsUnderline") != std::string::npos;
    font.strikeOut = FindNoCase(style, "fsStrikeOut") != std::string::npos;
  }
  if (HasStored("Font.Charset")) font.charset = CharsetOf(Stored("Font.Charset"), font.charset);
  if (HasStored("Font.Color")) font.color = ParseColor(Stored("Font.Color")).value_or(font.color);
  return font;
}

std::uint32_t WindowControl::EffectiveColor() {
  constexpr std::uint32_t kBtnFace = 0xFF00000Fu, kWindow = 0xFF000005u;
  WindowControl* parent = LogicalParent();
  bool own = HasStored("ParentColor") ? !Flag("ParentColor", true) : HasStored("Color") || UsesWindowColor() || !parent;
  if (own) {
    if (auto color = ParseColor(Stored("Color"))) return *color;
    if (UsesWindowColor()) return kWindow;
  }
  return parent ? parent->EffectiveColor() : kBtnFace;
}

void WindowControl::ApplyLayout() {
  if (hwnd_) {
    RECT r = WindowBounds();
    ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (Control* child : Children())
    if (auto* window = dynamic_cast<WindowControl*>(child)) window->ApplyLayout();
}

void WindowControl::ApplyState() {
  if (hwnd_) {
    ::EnableWindow(hwnd_, EffectiveEnabled());
    bool visible = EffectiveVisible();
    if (visible != static_cast<bool>(::IsWindowVisible(hwnd_)) || !visible)
      ::ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  }
  for (Control* child : Children())
    if (auto* window = dynamic_cast<WindowControl*>(child)) window->ApplyState();
}

void WindowControl::ApplyFont() {
  if (hwnd_) {
    ::SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host_.Font(EffectiveFont())), TRUE);
    FontChanged();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  for (Control* child : Children())
    if (auto* window = dynamic_cast<WindowControl*>(child)) window->ApplyFont();
}

HBRUSH WindowControl::OnControlColor(HDC dc) {
  COLORREF back = BackColor();
  ::SetTextColor(dc, EffectiveEnabled() ? TextColor() : ::GetSysColor(COLOR_GRAYTEXT));
  ::SetBkColor(dc, back);
  return host_.Brush(back);
}

void WindowControl::PaintBackground(HDC dc, const RECT& rect) { ::FillRect(dc, &rect, host_.Brush(BackColor())); }

std::string WindowControl::WindowText() const {
  if (!hwnd_) return {};
  int length = ::GetWindowTextLengthA(hwnd_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = ::GetWindowTextA(hwnd_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

void WindowControl::SetWindowTextIfChanged(std::string_view text) {
  if (!hwnd_) return;
  // Writing the same text again would report a change to the handlers; the
  // form library skips it too, which is what stops rules from feeding back.
  if (WindowText() == text) return;
  ::SetWindowTextA(hwnd_, std::string(text).c_str());
}

PropertyRead WindowControl::Get(std::string_view property) {
  if (hwnd_ && TextIsWindowText() && (EqualsNoCase(property, "Caption") || EqualsNoCase(property, "Text")))
    return PropertyRead::Of(WindowText());
  if (EqualsNoCase(property, "Color")) return PropertyRead::Of(ColorText(EffectiveColor()));
  return Control::Get(property);
}

bool WindowControl::Set(std::string_view property, std::string_view value) {
  if (hwnd_ && TextIsWindowText() && (EqualsNoCase(property, "Caption") || EqualsNoCase(property, "Text"))) {
    SetWindowTextIfChanged(value);
    return true;
  }
  if (EqualsNoCase(property, "Enabled") || EqualsNoCase(property, "Visible")) {
    bool flag = false;
    if (!ParseEditorBool(value, flag)) return false;
    Control::Set(property, EditorBool(flag));
    ApplyState();
    return true;
  }
  if (EqualsNoCase(property, "Left") || EqualsNoCase(property, "Top") || EqualsNoCase(property, "Width") ||
      EqualsNoCase(property, "Height")) {
    if (!ParseInt32(value)) return false;
    Control::Set(property, value);
    ApplyLayout();
    host_.Relayout(*this);
    return true;
  }
  if (StartsWithNoCase(property, "Font.") || EqualsNoCase(property, "ParentFont")) {
    Control::Set(property, value);
    if (StartsWithNoCase(property, "Font.") && !HasStored("ParentFont")) Control::Set("ParentFont", "False");
    ApplyFont();
    return true;
  }
  if (EqualsNoCase(property, "Color")) {
    if (!ParseColor(value)) return false;
    Control::Set(property, value);
    Control::Set("ParentColor", "False");
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  }
  return Control::Set(property, value);
}

namespace {

LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data);

}  // namespace

void WindowControl::Subclass() {
  if (hwnd_) ::SetWindowSubclass(hwnd_, SubclassProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
}

void WindowControl::KeyReleased(WPARAM key) {
  EventInfo info;
  info.keyCode = static_cast<int>(key);
  Fire("OnKeyUp", info);
}

namespace {

LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* control = reinterpret_cast<WindowControl*>(data);
  try {
    if (message == WM_NCDESTROY) {
      ::RemoveWindowSubclass(window, SubclassProcedure, 1);
      return ::DefSubclassProc(window, message, wp, lp);
    }
    LRESULT result = 0;
    if (control->BeforeMessage(message, wp, lp, result)) return result;
    result = ::DefSubclassProc(window, message, wp, lp);
    control->AfterMessage(message, wp, lp);
    return result;
  } catch (...) {
    // Handlers run from here; nothing may leave a window procedure.
    return 0;
  }
}

}  // namespace

// --- Painted controls -----------------------------------------------------------------

HWND PaintedControl::CreateHandle(const RECT& bounds) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kPaintedClass;
    registered = ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  // The caption is the window's text too, so tools outside the process can read it.
  return MakeWindow(kPaintedClass, PaintedStyle(), 0, bounds, Stored("Caption"));
}

void PaintedControl::PaintInto(HDC dc) {
  RECT client = {0, 0, 0, 0};
  if (hwnd_) ::GetClientRect(hwnd_, &client);
  Paint(dc, client);
}

LRESULT CALLBACK PaintedControl::Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lp);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PaintedControl*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self) return ::DefWindowProcA(window, message, wp, lp);
  try {
    LRESULT handled = 0;
    if (self->HandleMessage(message, wp, lp, handled)) return handled;
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        RECT client;
        ::GetClientRect(window, &client);
        // Painted off screen, so a repaint never flickers.
        HDC memory = ::CreateCompatibleDC(dc);
        HBITMAP bitmap =
            ::CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        self->Paint(memory, client);
        ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::EndPaint(window, &ps);
        return 0;
      }
      case WM_LBUTTONUP:
        self->Clicked(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      case WM_SETTEXT: {
        LRESULT r = ::DefWindowProcA(window, message, wp, lp);
        ::InvalidateRect(window, nullptr, FALSE);
        return r;
      }
      case WM_SETFONT:
        self->font_ = reinterpret_cast<HFONT>(wp);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self->font_);
    }
  } catch (...) {
    // Nothing may leave a window procedure; a failed paint leaves the control as it was.
  }
  return ::DefWindowProcA(window, message, wp, lp);
}

void PaintedControl::Clicked(int x, int y) {
  EventInfo info;
  POINT p{x, y};
  ::ClientToScreen(hwnd_, &p);
  info.x = p.x;
  info.y = p.y;
  Fire("OnClick", info);
  Fire("OnMouseUp", info);
}

bool PaintedControl::Set(std::string_view property, std::string_view value) {
  bool done = WindowControl::Set(property, value);
  if (hwnd_ && EqualsNoCase(property, "Caption")) ::SetWindowTextA(hwnd_, std::string(value).c_str());
  Invalidate();
  return done;
}

void PaintedControl::Invalidate() {
  if (!hwnd_) return;
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  // Painted controls over this one show it through: repaint them too.
  RECT r;
  ::GetWindowRect(hwnd_, &r);
  ::MapWindowPoints(nullptr, host_.Window(), reinterpret_cast<POINT*>(&r), 2);
  for (HWND above = ::GetWindow(hwnd_, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV)) {
    RECT other, overlap;
    ::GetWindowRect(above, &other);
    ::MapWindowPoints(nullptr, host_.Window(), reinterpret_cast<POINT*>(&other), 2);
    if (::IntersectRect(&overlap, &r, &other)) ::InvalidateRect(above, nullptr, FALSE);
  }
}

}  // namespace qm::ui
