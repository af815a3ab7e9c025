// Buttons of every design class are BUTTON windows that answer BM_CLICK: push
// buttons, the group box frame, check boxes and radio buttons. Radio buttons
// are grouped by their logical parent (the windows themselves all sit in the
// host), so checking one unchecks its siblings here rather than by window
// order.
#include "ui/controls/control_factory.h"

namespace qm::ui {

namespace {

// The push button used for every class other than the group box, check box and radio button
// classes. A click fires OnClick and then OnMouseUp.
class PushButton : public WindowControl {
 public:
  using WindowControl::WindowControl;
  // A TSpeedButton never takes focus; every other push button does.
  bool TakesFocus() const override { return !IsA("TSpeedButton"); }

  bool OnCommand(WORD code) override {
    if (code != BN_CLICKED) return false;
    EventInfo info;
    DWORD pos = ::GetMessagePos();
    // The position of the last message is read as signed shorts, so coordinates left of or above
    // the primary monitor stay negative.
    info.x = static_cast<short>(LOWORD(pos));
    info.y = static_cast<short>(HIWORD(pos));
    Fire("OnClick", info);
    Fire("OnMouseUp", info);
    return true;
  }

  // Paints the background in the logical parent's colour, or in the system button face colour when
  // the parent is not a window control.
  HBRUSH OnControlColor(HDC dc) override {
    WindowControl* parent = dynamic_cast<WindowControl*>(Parent());
    COLORREF back = parent ? parent->BackColor() : ::GetSysColor(COLOR_BTNFACE);
    ::SetBkColor(dc, back);
    return host_.Brush(back);
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    std::string caption = Stored("Caption");
    // A TBitBtn with no caption takes one from its Kind; for example, bkYes gives &Yes, and an
    // unknown kind leaves the caption empty.
    if (caption.empty() && IsA("TBitBtn")) caption = DefaultCaption(Text("Kind"));
    if (caption.empty() && IsA("TAeroBackButton")) caption.assign(1, '<');
    DWORD style = Flag("Default") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (Flag("WordWrap")) style |= BS_MULTILINE;
    return MakeWindow("BUTTON", style, 0, bounds, caption);
  }

 private:
  // Looks the kind up without regard to case; when nothing matches, the caption is an empty
  // string.
  static std::string DefaultCaption(const std::string& kind) {
    static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
        {"bkOK", "OK"},          {"bkCancel", "Cancel"}, {"bkHelp", "&Help"},  {"bkYes", "&Yes"},
        {"bkNo", "&No"},         {"bkClose", "&Close"},  {"bkAbort", "Abort"}, {"bkRetry", "&Retry"},
        {"bkIgnore", "&Ignore"}, {"bkAll", "&All"},
    };
    for (const auto& [name, caption] : kKinds)
      if (EqualsNoCase(name, kind)) return std::string(caption);
    return {};
  }
};

class GroupBox : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool IsContainer() const override { return true; }

  // The frame draws no background of its own: the inside takes the box's colour.
  bool BeforeMessage(UINT message, WPARAM wp, LPARAM, LRESULT& result) override {
    // Fills the whole client area with the box's own colour and returns 1, which tells Windows the
    // background has been erased.
    if (message != WM_ERASEBKGND) return false;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    ::FillRect(reinterpret_cast<HDC>(wp), &client, host_.Brush(BackColor()));
    result = 1;
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    hwnd_ = MakeWindow("BUTTON", BS_GROUPBOX, 0, bounds, Stored("Caption"));
    // Subclassing sends the window's messages through BeforeMessage, which is where WM_ERASEBKGND
    // gets handled.
    Subclass();
    return hwnd_;
  }
};

// Serves as a check box, or as a radio button when radio_ is set. The check state lives in the
// window once the window exists, and in the stored Checked flag before that.
class CheckButton : public WindowControl {
 public:
  CheckButton(std::string cls, std::string name, ControlHost& host, bool radio)
      : WindowControl(std::move(cls), std::move(name), host), radio_(radio) {}
  bool TakesFocus() const override { return true; }

  PropertyRead Get(std::string_view property) override {
    // Once the window exists, Checked and State are read from the window rather than from the
    // stored properties.
    if (hwnd_ && EqualsNoCase(property, "Checked")) return PropertyRead::Of(EditorBool(CheckState() == BST_CHECKED));
    if (hwnd_ && EqualsNoCase(property, "State")) {
      LRESULT state = CheckState();
      return PropertyRead::Of(state == BST_CHECKED         ? "cbChecked"
                              : state == BST_INDETERMINATE ? "cbGrayed"
                                                           : "cbUnchecked");
    }
    return WindowControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Checked")) {
      bool checked = false;
      if (!ParseEditorBool(value, checked)) return false;
      SetChecked(checked);
      return true;
    }
    // Only check boxes take State; a radio button passes it on to the base setter. Any value other
    // than cbChecked or cbGrayed means unchecked.
    if (EqualsNoCase(property, "State") && !radio_) {
      WPARAM state = EqualsNoCase(value, "cbChecked")  ? BST_CHECKED
                     : EqualsNoCase(value, "cbGrayed") ? BST_INDETERMINATE
                                                       : BST_UNCHECKED;
      bool changed = static_cast<WPARAM>(CheckState()) != state;
      if (hwnd_) ::SendMessageA(hwnd_, BM_SETCHECK, state, 0);
      // OnClick fires only when the new state differs from the one read before sending.
      if (changed) Fire("OnClick");
      return true;
    }
    return WindowControl::Set(property, value);
  }

  bool OnCommand(WORD code) override {
    if (code != BN_CLICKED) return false;
    // A BS_RADIOBUTTON window does not check itself, so the code does it here, which also unchecks
    // the siblings and fires OnClick.
    if (radio_) {
      // A click on the checked radio button changes nothing and reports nothing.
      if (CheckState() != BST_CHECKED) SetChecked(true);
    } else {
      // Check boxes use the automatic styles, so Windows has already toggled the box and only the
      // event remains to be fired.
      Fire("OnClick");
    }
    return true;
  }

  HBRUSH OnControlColor(HDC dc) override { return WindowControl::OnControlColor(dc); }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = radio_ ? BS_RADIOBUTTON : Flag("AllowGrayed") ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    if (Flag("WordWrap")) style |= BS_MULTILINE;
    if (EqualsNoCase(Text("Alignment"), "taLeftJustify")) style |= BS_LEFTTEXT | BS_RIGHT;
    HWND window = MakeWindow("BUTTON", style, 0, bounds, Stored("Caption"));
    if (window) {
      // A stored State of cbChecked or cbGrayed overrides the Checked flag.
      WPARAM state = Flag("Checked") ? BST_CHECKED : BST_UNCHECKED;
      if (EqualsNoCase(Stored("State"), "cbChecked")) state = BST_CHECKED;
      if (EqualsNoCase(Stored("State"), "cbGrayed")) state = BST_INDETERMINATE;
      ::SendMessageA(window, BM_SETCHECK, state, 0);
    }
    return window;
  }

 private:
  LRESULT CheckState() const {
    // Before the window exists, the stored Checked flag answers, so a grayed state cannot be
    // reported.
    if (!hwnd_) return const_cast<CheckButton*>(this)->Flag("Checked") ? BST_CHECKED : BST_UNCHECKED;
    return ::SendMessageA(hwnd_, BM_GETCHECK, 0, 0);
  }

  // Checking a control reports a click, as the form library's check boxes and
  // radio buttons do; unchecking the siblings of a radio button reports nothing.
  void SetChecked(bool checked) {
    bool was = CheckState() == BST_CHECKED;
    Control::Set("Checked", EditorBool(checked));
    if (hwnd_) ::SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // The flag and the window are updated even when nothing changed; events follow only a real
    // change.
    if (was == checked) return;
    if (radio_) {
      if (!checked) return;
      // The group is made of the logical parent's children, not of neighbouring windows, because
      // every window sits directly in the host.
      if (Control* parent = Parent())
        for (Control* sibling : parent->Children())
          if (sibling != this)
            if (auto* other = dynamic_cast<CheckButton*>(sibling); other && other->radio_) other->Uncheck();
    }
    Fire("OnClick");
  }

  // Changes the state without firing OnClick and without touching any further siblings.
  void Uncheck() {
    Control::Set("Checked", "False");
    if (hwnd_) ::SendMessageA(hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
  }

  bool radio_;
};

}  // namespace

// Classes are compared exactly here, against the registered spelling the factory passes in; any
// class other than these three becomes a push button.
std::unique_ptr<WindowControl> MakeButtonControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TGroupBox") return std::make_unique<GroupBox>(cls, name, host);
  if (cls == "TRzCheckBox") return std::make_unique<CheckButton>(cls, name, host, false);
  if (cls == "TRzRadioButton") return std::make_unique<CheckButton>(cls, name, host, true);
  return std::make_unique<PushButton>(cls, name, host);
}

}  // namespace qm::ui
