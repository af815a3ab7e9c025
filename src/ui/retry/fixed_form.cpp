/*
 * Builds a modal window from a FormDesign and keeps it open until a button answers. ShowFixedForm
 * moves the call to the GUI thread, where Run creates the window and its controls scaled from 96
 * DPI, fills the edits and the radio choice, disables the owner and pauses the taskbar. When the
 * form ends, Run reads the edits and the checked radio back and undoes each of those steps. Handle
 * turns clicks, Esc, Enter, the close box and the unattended timer into a result through Answer.
 */
#include "ui/retry/fixed_form.h"

#include <atomic>

#include "ui/mainwindow/main_window.h"
#include "ui/retry/retry_forms.h"
#include "ui/wizard/dialog_port.h"
#include "win32/modal_loop.h"
#include "win32/screen_dpi.h"

namespace qm::ui {

namespace {

constexpr const char* kFormClass = "QuillmereFixedForm";
constexpr UINT_PTR kAnswerTimer = 1;

// This is atomic because it may be set from another thread while the GUI thread reads it to start
// a form's timer.
std::atomic<unsigned> formTimeout{kRetryFormTimeoutMs};

HFONT CreateFormFont(int dpi) {
  // This is an 8-point font in pixels for the given DPI: -11 at 96 DPI (MulDiv rounds 10.67) and
  // -16 at 144 DPI. The minus sign asks for character height rather than cell height.
  return ::CreateFontA(-::MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
}

// The form while it is open.
class FixedForm {
 public:
  explicit FixedForm(const FormDesign& design) : design_(design) {}

  int Run(std::vector<std::string>& edits, int& checkedRadio);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
  void Create(HWND owner);
  bool IsButton(int id) const;
  // Only a person's answer resets the unattended count. The timer's own answers leave it, so
  // time-outs in a row add up towards the limit.
  void Answer(int result, bool person) {
    if (person && design_.unattended) design_.unattended->Answered();
    result_ = result;
  }

  const FormDesign& design_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH white_ = nullptr;
  int result_ = 0;
};

void RegisterFormClass() {
  // The static initializer runs once. A class that is already registered counts as success. The
  // class itself uses DefWindowProcA, and each form subclasses its own window afterwards.
  static bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kFormClass;
    return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

HICON Picture(FormItem::Kind kind, int& size) {
  LPCSTR which = IDI_INFORMATION;
  // Error and question icons are 32 pixels, warning 24 and info 16. LR_SHARED hands back the
  // system's shared icon, which must not be destroyed and is not.
  size = 32;
  switch (kind) {
    case FormItem::WarningPicture: which = IDI_WARNING; size = 24; break;
    case FormItem::InfoPicture: which = IDI_INFORMATION; size = 16; break;
    case FormItem::ErrorPicture: which = IDI_ERROR; break;
    case FormItem::QuestionPicture: which = IDI_QUESTION; break;
    default: break;
  }
  return static_cast<HICON>(::LoadImageA(nullptr, which, IMAGE_ICON, size, size, LR_SHARED));
}

// Only Button and DefaultButton items count, so WM_COMMAND notifications from edits, radios or
// statics never end the form.
bool FixedForm::IsButton(int id) const {
  for (const FormItem& item : design_.items)
    if (item.id == id && (item.kind == FormItem::Button || item.kind == FormItem::DefaultButton)) return true;
  return false;
}

void FixedForm::Create(HWND owner) {
  RegisterFormClass();
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  // Designed at 96 DPI, laid out for the screen's.
  const int dpi = win32::ScreenDpi();
  auto scaled = [dpi](int designPixels) { return win32::ScaledForScreen(designPixels, dpi); };
  RECT frame = {0, 0, scaled(design_.client.cx), scaled(design_.client.cy)};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred on the owner, or on the screen without one.
  RECT around;
  if (!owner || !::GetWindowRect(owner, &around)) ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
  // An owner from x 100 to 900 and a window 400 wide give left = 100 + (800 - 400) / 2 = 300.
  int left = around.left + (around.right - around.left - width) / 2;
  int top = around.top + (around.bottom - around.top - height) / 2;
  window_ = ::CreateWindowExA(exStyle, kFormClass, design_.caption.c_str(), style, left, top, width, height, owner,
                              nullptr, ::GetModuleHandleA(nullptr), nullptr);
  // The pointer goes into GWLP_USERDATA before Procedure is installed, so Procedure's first
  // message already finds the form. Messages sent during creation went to DefWindowProcA.
  if (!window_) return;
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
  font_ = CreateFormFont(dpi);
  white_ = ::CreateSolidBrush(RGB(255, 255, 255));

  // Only the first radio starts a group and takes a tab stop, so the arrow keys move through all
  // radios as one group. The WS_GROUP on each button closes that group.
  bool firstRadio = true;
  for (const FormItem& item : design_.items) {
    const char* cls = "STATIC";
    DWORD itemStyle = WS_CHILD | WS_VISIBLE;
    HICON picture = nullptr;
    switch (item.kind) {
      case FormItem::Text: itemStyle |= SS_LEFT; break;
      case FormItem::Message: itemStyle |= SS_LEFT | SS_NOPREFIX; break;
      case FormItem::Group: cls = "BUTTON"; itemStyle |= BS_GROUPBOX; break;
      case FormItem::Edit:
      case FormItem::Password:
        cls = "EDIT";
        itemStyle |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (item.kind == FormItem::Password ? ES_PASSWORD : 0);
        break;
      case FormItem::Radio:
        cls = "BUTTON";
        itemStyle |= BS_AUTORADIOBUTTON | (firstRadio ? WS_GROUP | WS_TABSTOP : 0);
        firstRadio = false;
        break;
      case FormItem::Button:
      case FormItem::DefaultButton:
        cls = "BUTTON";
        itemStyle |= WS_TABSTOP | WS_GROUP | (item.kind == FormItem::DefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case FormItem::WarningPicture:
      case FormItem::InfoPicture:
      case FormItem::ErrorPicture:
      case FormItem::QuestionPicture: {
        int size = 0;
        picture = Picture(item.kind, size);
        itemStyle |= SS_ICON | SS_REALSIZECONTROL;
        break;
      }
    }
    // Pictures keep the size of their icon.
    bool icon = picture != nullptr;
    HWND child = ::CreateWindowExA(0, cls, item.text.c_str(), itemStyle, scaled(item.at.left), scaled(item.at.top),
                                   icon ? item.at.right : scaled(item.at.right),
                                   icon ? item.at.bottom : scaled(item.at.bottom), window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), ::GetModuleHandleA(nullptr),
                                   nullptr);
    if (!child) continue;
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (picture) ::SendMessageA(child, STM_SETICON, reinterpret_cast<WPARAM>(picture), 0);
  }
}

int FixedForm::Run(std::vector<std::string>& edits, int& checkedRadio) {
  HWND owner = nullptr;
  // The owner is the current dialog window if one exists and is still a window; otherwise the form
  // is centred on the work area.
  if (DialogPort* port = CurrentDialogPort()) owner = reinterpret_cast<HWND>(port->DialogWindow());
  if (owner && !::IsWindow(owner)) owner = nullptr;
  Create(owner);
  if (!window_) return design_.cancelButton;
  for (size_t i = 0; i < edits.size(); ++i)
    ::SetDlgItemTextA(window_, kFormFirstEdit + static_cast<int>(i), edits[i].c_str());
  if (checkedRadio) ::CheckRadioButton(window_, kFormFirstRadio, kFormFirstRadio + 9, checkedRadio);

  SetTaskbarPaused(true, false);
  bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  // The owner is disabled only if it was enabled, and only then enabled again, so a caller that
  // had disabled it finds it still disabled.
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  HWND focus = ::GetDlgItem(window_, design_.defaultButton);
  // With edits to fill, or with no default button, focus goes to the first tab stop. In the proxy
  // form that is the first edit.
  if (!focus || !edits.empty()) focus = ::GetNextDlgTabItem(window_, nullptr, FALSE);
  if (focus) ::SetFocus(focus);
  if (design_.unattended) ::SetTimer(window_, kAnswerTimer, formTimeout, nullptr);

  // Asked to quit, the form gives up.
  win32::RunModalLoop(window_, result_, design_.cancelButton);

  ::KillTimer(window_, kAnswerTimer);
  for (size_t i = 0; i < edits.size(); ++i) {
    HWND edit = ::GetDlgItem(window_, kFormFirstEdit + static_cast<int>(i));
    // The buffer holds the length plus the terminator, and is cut back to the count GetWindowTextA
    // copied.
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    edits[i] = std::move(text);
  }
  checkedRadio = 0;
  // The last checked id of the ten wins; checkedRadio stays 0 when no radio is checked.
  for (int id = kFormFirstRadio; id < kFormFirstRadio + 10; ++id)
    if (::IsDlgButtonChecked(window_, id) == BST_CHECKED) checkedRadio = id;
  // The owner is enabled before the form is destroyed, so activation can return to it. Clearing
  // GWLP_USERDATA next makes Procedure pass the messages of destruction to DefWindowProcA.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  ::DestroyWindow(window_);
  window_ = nullptr;
  ::DeleteObject(font_);
  ::DeleteObject(white_);
  SetTaskbarPaused(false, false);
  if (owner) ::SetForegroundWindow(owner);
  return result_;
}

LRESULT CALLBACK FixedForm::Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  auto* form = reinterpret_cast<FixedForm*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!form || form->window_ != window) return ::DefWindowProcA(window, message, wp, lp);
  try {
    return form->Handle(message, wp, lp);
  } catch (...) {
    return 0;
  }
}

LRESULT FixedForm::Handle(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case DM_GETDEFID:
      // Enter presses the design's default button even when it is not IDOK, as with IDYES in the
      // five-answer box.
      return MAKELRESULT(design_.defaultButton, DC_HASDEFID);
    case WM_COMMAND: {
      int id = LOWORD(wp);
      // Esc arrives as IDCANCEL, Enter as IDOK when no button has the focus.
      if (id == IDCANCEL && !IsButton(IDCANCEL)) id = design_.cancelButton;
      if (id == IDOK && !IsButton(IDOK)) id = design_.defaultButton;
      if (IsButton(id)) Answer(id, true);
      return 0;
    }
    case WM_CLOSE:
      // The close box counts as a person's answer, so it also resets the unattended count.
      Answer(design_.cancelButton, true);
      return 0;
    case WM_TIMER:
      if (wp == kAnswerTimer) {
        ::KillTimer(window_, kAnswerTimer);
        // Within the limit, the form checks timeoutRadio when set and answers with the default
        // button; past the limit it cancels. With a limit of 3, three time-outs in a row answer
        // the default and the fourth cancels.
        if (design_.unattended && design_.unattended->TimedOut()) {
          if (design_.timeoutRadio) ::CheckRadioButton(window_, kFormFirstRadio, kFormFirstRadio + 9, design_.timeoutRadio);
          Answer(design_.defaultButton, false);
        } else {
          Answer(design_.cancelButton, false);
        }
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(window_, &client);
      ::FillRect(reinterpret_cast<HDC>(wp), &client, white_);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      ::SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
      // Statics and buttons draw on the same white brush as the form's background.
      return reinterpret_cast<LRESULT>(white_);
  }
  return ::DefWindowProcA(window_, message, wp, lp);
}

}  // namespace

int ShowFixedForm(const FormDesign& design, std::vector<std::string>& edits, int& checkedRadio) {
  int result = design.cancelButton;
  // The form object lives only inside the call on the GUI thread. If that call does not run, the
  // cancel button's id is the answer.
  bool ran = CallOnGuiThread([&] {
    FixedForm form(design);
    result = form.Run(edits, checkedRadio);
  });
  return ran ? result : design.cancelButton;
}

void SetFixedFormTimeout(unsigned ms) { formTimeout = ms; }

SIZE MeasureFormText(const std::string& text, int width) {
  // In the pixels of the designs, which the form scales to the screen.
  HFONT font = CreateFormFont(96);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  // The rectangle's width sets where lines wrap, and DT_CALCRECT puts the height into bottom
  // without drawing. DT_NOPREFIX matches the Message items' SS_NOPREFIX, so "&" is measured as a
  // character.
  RECT r = {0, 0, width, 0};
  ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(font);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace qm::ui
