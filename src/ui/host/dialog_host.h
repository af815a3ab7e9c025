// One dialog host: the window of a wizard page, created hidden when the
// design is preloaded and kept for the whole run. Its controls are windows of
// the control layer, all direct children of the host; the host routes their
// notifications, answers what a dialog window answers (the default button, the
// focus requests of its controls, the focus on activation) and takes the
// page's keys itself (dialog_keys.cpp), and runs the page's one-second and
// meta-refresh timers. The window carries the property "Quillmere.Dialog", a
// global atom of the dialog identifier.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/binding/wizard_context.h"
#include "ui/controls/control_host.h"
#include "ui/controls/window_control.h"
#include "ui/model/focus_order.h"
#include "ui/model/page.h"
#include "win32/handles.h"

namespace qm::ui {

// What a host asks of the dialog system it belongs to.
class HostOwner {
 public:
  virtual ~HostOwner() = default;
  virtual WizardContext& Context() = 0;
  // The one-second timer of any host ticked.
  virtual void SecondTick(class DialogHost& host) = 0;
  // The close box was used, or Alt+F4: the wizard is restored instead.
  virtual void RestoreWizard() = 0;
  // The about box of the system menu.
  virtual void ShowAbout(DialogHost& host) = 0;
  // The page is about to be shown (its taskbar button is new).
  virtual void PageShowing(DialogHost& host) { (void)host; }
  // The page was minimised.
  virtual void Minimised(DialogHost& host) { (void)host; }
};

class DialogHost : public Page, public ControlHost {
 public:
  // Reads the design (the current directory is the design's folder while it
  // loads) and creates the hidden window with its controls. Throws when the
  // design cannot be read or uses what the host does not know.
  DialogHost(HostOwner& owner, const std::string& designPath);
  ~DialogHost() override;

  HWND Window() const override { return window_; }

  // Show-time preparation and visibility.
  void Prepare();
  void Show();
  void Hide();
  bool Visible() const { return ::IsWindowVisible(window_) != 0; }
  void SetOneSecondTimer(bool running);

  // The keys a dialog takes before its controls see them: Tab and Shift+Tab,
  // Enter (the focused or the default button), Esc (the cancel button), the
  // arrow keys within a group of radio buttons, and Alt with a letter (or the
  // letter alone where the focused control takes no characters). True when
  // the message was taken; the caller dispatches it otherwise.
  bool TranslateDialogKey(MSG& message);

  // --- Page ----------------------------------------------------------------
  void FocusTabSuccessor(Control& control) override;
  void BindGlass() override;
  bool GlassInEffect() override;
  void SetMetaTimer(unsigned ms) override;

  // --- ControlHost -----------------------------------------------------------
  int Scaled(int designPixels) const override;
  HFONT Font(const FontDesc& font) override;
  HBRUSH Brush(COLORREF color) override;
  void Fire(WindowControl& control, std::string_view event, EventInfo& info) override;
  void Relayout(WindowControl& control) override;
  int NextControlId() override { return nextId_++; }
  void PaintBehind(WindowControl& control, HDC dc) override;
  using ControlHost::Fire;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
  void Load(const std::string& designPath);
  void CreateWindowFor(const forms::Object& form);
  void AddControls(const forms::Object& object, Control& parent);
  void OrderWindows();
  WindowControl* ControlOfWindow(HWND window);
  WindowControl* ControlOfId(int id);
  WindowControl* DefaultButton();
  WindowControl* CancelButton();
  // --- Focus and keys (dialog_keys.cpp) ------------------------------------------------
  WindowControl* FocusedControl();
  std::vector<FocusItem> FocusItems();
  std::optional<size_t> TabIndexOf(WindowControl* control);
  void MoveFocus(WindowControl& control);
  void FocusNext(WindowControl* from, bool backward);
  void FocusFirst();
  void RestoreFocus();
  void PressButton(WindowControl& button);
  bool TakeMnemonic(char key);
  bool ArrowKey(WindowControl& focused, WPARAM key);
  void SetDefaultId(int id);
  // The focused push button looks (and acts) as the default one; elsewhere the
  // design's default button does.
  void UpdateDefaultLook();
  void PrepareSystemMenu();
  bool InGlass(LPARAM screenPoint);
  bool GlassPainted();
  void PaintBackground(HDC dc);

  HostOwner& owner_;
  HWND window_ = nullptr;
  SIZE fixedSize_ = {0, 0};
  ATOM identifierAtom_ = 0;
  int dpi_ = 96;
  int designDpi_ = 96;
  int nextId_ = 100;
  bool loading_ = true;
  bool separatorMade_ = false;
  bool themedFrame_ = false;
  std::vector<WindowControl*> windows_;   // controls in design order
  std::vector<WindowControl*> tabOrder_;  // controls in tab order
  HWND savedFocus_ = nullptr;             // the focused control while the page is inactive
  bool active_ = false;
  std::map<FontDesc, std::unique_ptr<win32::GdiObject<HFONT>>> fonts_;
  std::map<COLORREF, std::unique_ptr<win32::GdiObject<HBRUSH>>> brushes_;
};

}  // namespace qm::ui
