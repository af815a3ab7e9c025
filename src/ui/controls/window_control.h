// The base of every control of the Windows control layer. A control is one
// child window of the dialog host (containers do not own windows of their
// children: the children are flattened into the host and only remember their
// logical parent, which decides their position, font, colour and whether they
// are enabled and shown). The window carries the property "Quillmere.Name",
// a global atom of the control's design Name, so tools outside the process can
// find it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/controls/control_host.h"
#include "ui/forms/form_tree.h"
#include "ui/model/control.h"

namespace qm::ui {

// The window property names other programs find the wizard by.
inline constexpr const char* kNameProperty = "Quillmere.Name";
inline constexpr const char* kDialogProperty = "Quillmere.Dialog";

COLORREF ToColorRef(std::uint32_t color);

// Whether visual themes are active for the program (uxtheme, looked up at
// run time; none on systems without it).
bool VisualThemesActive();

class WindowControl : public Control {
 public:
  WindowControl(std::string className, std::string name, ControlHost& host);
  ~WindowControl() override;

  HWND Handle() const { return hwnd_; }
  // Destroys the window before its host goes.
  void DestroyHandle();
  int Id() const { return id_; }

  // Takes what a design holds beyond property texts (pictures, tree nodes).
  virtual void TakeDesignData(const forms::Object& object) { (void)object; }

  // Creates the window once the whole design has been read (positions and
  // fonts depend on the logical parents).
  void Create();
  // Containers paint behind the controls they hold.
  virtual bool IsContainer() const { return false; }
  // Whether the window is a tab stop (focusable controls).
  virtual bool TakesFocus() const { return false; }

  // Position of the control's client origin in the host's client area, and
  // its bounds there (scaled).
  POINT ClientOrigin();
  RECT HostBounds();
  // The window's own rectangle (a combo box reaches below its design height
  // with its drop-down list).
  virtual RECT WindowBounds() { return HostBounds(); }
  // Where a child's Left/Top count from, relative to this control's origin.
  virtual POINT ChildOffset() { return {0, 0}; }

  bool OwnVisible() { return Flag("Visible", true); }
  bool OwnEnabled() { return Flag("Enabled", true); }
  // Shown and enabled when the control and all its logical ancestors are;
  // a container may hide a child (a tab sheet that is not the active page).
  virtual bool EffectiveVisible();
  bool EffectiveEnabled();
  virtual bool ShowsChild(WindowControl& child) {
    (void)child;
    return true;
  }
  FontDesc EffectiveFont();
  std::uint32_t EffectiveColor();
  COLORREF BackColor() { return ToColorRef(EffectiveColor()); }
  COLORREF TextColor() { return ToColorRef(EffectiveFont().color); }

  // Puts position, font and state into the window (and its subtree).
  void ApplyLayout();
  void ApplyState();
  void ApplyFont();

  // Messages the host routes to the control whose window sent them.
  virtual bool OnCommand(WORD code) {
    (void)code;
    return false;
  }
  virtual bool OnNotify(NMHDR* header, LRESULT& result) {
    (void)header, (void)result;
    return false;
  }
  virtual bool OnScroll(WPARAM request) {
    (void)request;
    return false;
  }
  virtual HBRUSH OnControlColor(HDC dc);
  virtual bool OnDrawItem(DRAWITEMSTRUCT* item) {
    (void)item;
    return false;
  }
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT* item) {
    (void)item;
    return false;
  }
  // The host was shown again (for controls that refresh what they list).
  virtual void OnHostShown() {}

  PropertyRead Get(std::string_view property) override;
  bool Set(std::string_view property, std::string_view value) override;

  // A subclassed window (see Subclass) passes its messages through these:
  // BeforeMessage answers one itself by returning true with the result;
  // AfterMessage sees it after the window's own procedure.
  virtual bool BeforeMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) {
    (void)message, (void)wp, (void)lp, (void)result;
    return false;
  }
  virtual void AfterMessage(UINT message, WPARAM wp, LPARAM lp) { (void)message, (void)wp, (void)lp; }

 protected:
  // Routes the window's own messages through BeforeMessage and AfterMessage
  // (key releases, clicks on parts of a control, scrolling).
  void Subclass();
  // Creates the control's window at bounds (host client coordinates).
  virtual HWND CreateHandle(const RECT& bounds) = 0;
  // Whether Caption/Text are the window's text.
  virtual bool TextIsWindowText() const { return true; }
  // The colour a control has when its design sets none.
  virtual bool UsesWindowColor() const { return false; }
  // Called when the font or colours changed.
  virtual void FontChanged() {}

  HWND MakeWindow(const char* windowClass, DWORD style, DWORD exStyle, const RECT& bounds,
                  const std::string& text = {});
  std::string WindowText() const;
  void SetWindowTextIfChanged(std::string_view text);
  WindowControl* LogicalParent() const;
  void Fire(std::string_view event) { host_.Fire(*this, event); }
  void Fire(std::string_view event, EventInfo& info) { host_.Fire(*this, event, info); }
  // Reports a key release as OnKeyUp.
  void KeyReleased(WPARAM key);

  // Fills the rectangle of the window with the control's background.
  void PaintBackground(HDC dc, const RECT& rect);

  ControlHost& host_;
  HWND hwnd_ = nullptr;
  int id_ = 0;

 private:
  ATOM nameAtom_ = 0;
};

// The window procedure of controls that paint themselves (panels, shapes,
// images, gauges, ...): it hands painting and clicks to PaintedControl.
class PaintedControl : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool Set(std::string_view property, std::string_view value) override;
  // Paints the control into dc (its own client coordinates) for the
  // see-through controls above it.
  void PaintInto(HDC dc);

 protected:
  HWND CreateHandle(const RECT& bounds) override;
  bool TextIsWindowText() const override { return false; }
  virtual void Paint(HDC dc, const RECT& client) = 0;
  // Window styles beyond the child window's own (a scroll bar).
  virtual DWORD PaintedStyle() { return 0; }
  // Answers a message before the painted control's own handling; true when done.
  virtual bool HandleMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) {
    (void)message, (void)wp, (void)lp, (void)result;
    return false;
  }
  // Mouse button released over the control: OnClick and OnMouseUp by default.
  virtual void Clicked(int x, int y);
  // Repaints the control and, when it is see-through, what lies over it.
  void Invalidate();
  // Paints what lies behind the control, for controls the design leaves
  // see-through (labels, images, shapes, bevels).
  void PaintSeeThrough(HDC dc) { host_.PaintBehind(*this, dc); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);

  HFONT font_ = nullptr;  // answered to WM_GETFONT, as the system's controls do
};

}  // namespace qm::ui
