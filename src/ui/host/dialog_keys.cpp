// The keyboard of a wizard page. The host is a plain window, not a dialog of
// the system's dialog manager, so it takes the keys a dialog takes itself,
// before the focused control sees them, with the form library's habits: a
// memo moves on with Tab, a read-only one hands Enter to the default button,
// an edit reached by the keyboard selects its text, and Esc presses the
// cancel button from any control.
#include <algorithm>

#include "ui/host/dialog_host.h"

namespace qm::ui {

namespace {

bool IsPushButton(HWND window) {
  char name[16] = {};
  ::GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, "Button") != 0) return false;
  LONG type = ::GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool Usable(HWND window) { return window && ::IsWindowVisible(window) && ::IsWindowEnabled(window); }

bool IsMemo(WindowControl& control) { return control.IsA("TMemo") || control.IsA("TRichEdit"); }

bool ReadOnly(HWND window) { return (::GetWindowLongA(window, GWL_STYLE) & ES_READONLY) != 0; }

bool DroppedDown(WindowControl& control) {
  char name[16] = {};
  ::GetClassNameA(control.Handle(), name, sizeof name);
  return lstrcmpiA(name, "ComboBox") == 0 && ::SendMessageA(control.Handle(), CB_GETDROPPEDSTATE, 0, 0);
}

bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

WindowControl* DialogHost::FocusedControl() {
  HWND focus = ::GetFocus();
  if (!focus || !::IsChild(window_, focus)) return nullptr;
  return ControlOfWindow(focus);
}

std::vector<FocusItem> DialogHost::FocusItems() {
  std::vector<FocusItem> items;
  items.reserve(tabOrder_.size());
  for (WindowControl* control : tabOrder_) {
    FocusItem item;
    item.focusable = control->TakesFocus() && Usable(control->Handle());
    item.tabStop = control->Flag("TabStop", true);
    item.radio = control->IsA("TRzRadioButton");
    item.checked = item.radio && ::SendMessageA(control->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    item.group = control->Parent();
    items.push_back(item);
  }
  return items;
}

std::optional<size_t> DialogHost::TabIndexOf(WindowControl* control) {
  auto at = std::find(tabOrder_.begin(), tabOrder_.end(), control);
  if (!control || at == tabOrder_.end()) return std::nullopt;
  return static_cast<size_t>(at - tabOrder_.begin());
}

void DialogHost::MoveFocus(WindowControl& control) {
  HWND window = control.Handle();
  if (!window) return;
  LONG style = ::GetWindowLongA(window, GWL_STYLE);
  bool edit = control.IsA("TEdit") || control.IsA("TMaskEdit");
  if (edit && !(style & ES_MULTILINE) && control.Flag("AutoSelect", true)) ::SendMessageA(window, EM_SETSEL, 0, -1);
  ::SetFocus(window);
  UpdateDefaultLook();
}

void DialogHost::FocusNext(WindowControl* from, bool backward) {
  std::vector<FocusItem> items = FocusItems();
  if (auto next = NextTabStop(items, TabIndexOf(from), backward)) MoveFocus(*tabOrder_[*next]);
}

// A page starts at its first tab stop that is not a push button, so that
// Enter presses the default button; a page of buttons alone starts at its
// default button.
void DialogHost::FocusFirst() {
  std::vector<FocusItem> items = FocusItems();
  for (size_t i = 0; i < tabOrder_.size(); ++i) {
    if (IsTabStop(items, i) && !IsPushButton(tabOrder_[i]->Handle())) {
      MoveFocus(*tabOrder_[i]);
      return;
    }
  }
  if (WindowControl* button = DefaultButton())
    MoveFocus(*button);
  else
    FocusNext(nullptr, false);
}

// The control that had the focus when the page was left, or the first one:
// what a dialog gives the focus to when it becomes active again.
void DialogHost::RestoreFocus() {
  if (savedFocus_ && ::IsWindow(savedFocus_) && ::IsChild(window_, savedFocus_) && Usable(savedFocus_)) {
    ::SetFocus(savedFocus_);
    UpdateDefaultLook();
    return;
  }
  FocusFirst();
}

// As a click does, without moving the focus.
void DialogHost::PressButton(WindowControl& button) {
  if (!Usable(button.Handle())) return;
  ::SendMessageA(window_, WM_COMMAND, MAKEWPARAM(button.Id(), BN_CLICKED), reinterpret_cast<LPARAM>(button.Handle()));
}

void DialogHost::UpdateDefaultLook() {
  WindowControl* focused = FocusedControl();
  HWND chosen = nullptr;
  if (focused && IsPushButton(focused->Handle())) {
    chosen = focused->Handle();
  } else {
    for (WindowControl* control : windows_)
      if (control->Handle() && IsPushButton(control->Handle()) && control->Flag("Default")) chosen = control->Handle();
  }
  for (WindowControl* control : windows_) {
    HWND window = control->Handle();
    if (!window || !IsPushButton(window)) continue;
    LONG type = ::GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
    LONG wanted = window == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (type != wanted) ::SendMessageA(window, BM_SETSTYLE, wanted, TRUE);
  }
}

void DialogHost::SetDefaultId(int id) {
  for (WindowControl* control : windows_)
    if (control->IsA("TButton") || control->Id() == id) control->Set("Default", EditorBool(control->Id() == id));
  UpdateDefaultLook();
}

// The arrow keys move within a group of radio buttons and check the one they
// reach, which reports a click as the mouse would.
bool DialogHost::ArrowKey(WindowControl& focused, WPARAM key) {
  if (!focused.IsA("TRzRadioButton")) return false;
  auto from = TabIndexOf(&focused);
  if (!from) return false;
  std::vector<FocusItem> items = FocusItems();
  auto next = NextRadio(items, *from, key == VK_UP || key == VK_LEFT);
  if (!next) return true;
  WindowControl& target = *tabOrder_[*next];
  MoveFocus(target);
  if (::SendMessageA(target.Handle(), BM_GETCHECK, 0, 0) != BST_CHECKED) PressButton(target);
  return true;
}

// The controls whose caption marks a letter: buttons are pressed, check boxes
// and radio buttons focused and clicked, a group box gives the focus to its
// first tab stop and a label to the control it names in FocusControl. The
// search starts after the focused control, so a letter used twice reaches
// both in turn.
bool DialogHost::TakeMnemonic(char key) {
  std::vector<std::optional<char>> mnemonics;
  mnemonics.reserve(tabOrder_.size());
  for (WindowControl* control : tabOrder_) {
    bool label = control->IsA("TLabel") || control->IsA("TStaticText") || control->IsA("TGlowLabel");
    bool takes = control->TakesFocus() || control->IsA("TGroupBox") ||
                 (label && !control->Text("FocusControl").empty() && control->Flag("ShowAccelChar", true));
    bool usable = control->EffectiveVisible() && control->EffectiveEnabled();
    mnemonics.push_back(takes && usable ? MnemonicOf(control->Text("Caption")) : std::nullopt);
  }
  auto found = NextWithMnemonic(mnemonics, TabIndexOf(FocusedControl()), key);
  if (!found) return false;
  WindowControl& control = *tabOrder_[*found];
  if (control.IsA("TGroupBox")) {
    std::vector<FocusItem> items = FocusItems();
    for (size_t i = *found + 1; i < tabOrder_.size(); ++i) {
      bool inside = false;
      for (Control* up = tabOrder_[i]->Parent(); up && !inside; up = up->Parent()) inside = up == &control;
      if (!inside) break;
      if (IsTabStop(items, i)) {
        MoveFocus(*tabOrder_[i]);
        break;
      }
    }
  } else if (control.IsA("TLabel") || control.IsA("TStaticText") || control.IsA("TGlowLabel")) {
    Control* target = Find(control.Text("FocusControl"));
    auto* window = dynamic_cast<WindowControl*>(target);
    if (window && window->TakesFocus() && Usable(window->Handle())) MoveFocus(*window);
  } else if (IsPushButton(control.Handle())) {
    PressButton(control);
  } else {
    MoveFocus(control);
    if (!(control.IsA("TRzRadioButton") &&
          ::SendMessageA(control.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED))
      ::SendMessageA(control.Handle(), BM_CLICK, 0, 0);
  }
  return true;
}

bool DialogHost::TranslateDialogKey(MSG& message) {
  if (message.hwnd != window_ && !::IsChild(window_, message.hwnd)) return false;
  WindowControl* focused = FocusedControl();
  switch (message.message) {
    case WM_KEYDOWN: {
      WPARAM key = message.wParam;
      if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && key != VK_LEFT && key != VK_RIGHT &&
          key != VK_UP && key != VK_DOWN)
        return false;
      LRESULT code =
          ::SendMessageA(message.hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
      bool memo = focused && IsMemo(*focused);
      switch (key) {
        case VK_TAB:
          if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) return false;
          if (memo ? focused->Flag("WantTabs") : (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) != 0) return false;
          FocusNext(focused, KeyDown(VK_SHIFT));
          return true;
        case VK_ESCAPE:
          if (focused && DroppedDown(*focused)) return false;
          if (!memo && (code & DLGC_WANTMESSAGE)) return false;
          if (WindowControl* cancel = CancelButton()) PressButton(*cancel);
          return true;
        case VK_RETURN:
          if (focused && IsPushButton(focused->Handle())) {
            PressButton(*focused);
            return true;
          }
          if (focused && DroppedDown(*focused)) return false;
          if (memo ? !ReadOnly(focused->Handle()) && focused->Flag("WantReturns", true)
                   : (code & DLGC_WANTMESSAGE) != 0)
            return false;
          if (WindowControl* button = DefaultButton()) PressButton(*button);
          return true;
        default:
          if (code & DLGC_WANTARROWS) return false;
          return focused && ArrowKey(*focused, key);
      }
    }
    case WM_SYSCHAR:
      return TakeMnemonic(static_cast<char>(message.wParam));
    case WM_CHAR: {
      if (message.wParam < ' ') return false;
      LRESULT code = ::SendMessageA(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) return false;
      return TakeMnemonic(static_cast<char>(message.wParam));
    }
  }
  return false;
}

}  // namespace qm::ui
