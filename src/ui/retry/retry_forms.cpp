#include "ui/retry/retry_forms.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "texts/bootstrap_texts.h"
#include "ui/mainwindow/main_window.h"
#include "ui/retry/unattended_answers.h"
#include "ui/wizard/dialog_port.h"

namespace qm::ui {

namespace {

constexpr const char* kFormClass = "QuillmereRetryForm";
constexpr UINT_PTR kAnswerTimer = 1;
constexpr int kFirstEdit = 200, kFirstRadio = 300;

std::atomic<unsigned> formTimeout{kRetryFormTimeoutMs};
UnattendedAnswers downloadAnswers, extractionAnswers;

// What a form shows: pixel rectangles in its client area.
struct Item {
  enum Kind { Text, Group, Edit, Password, Radio, Button, DefaultButton, WarningPicture, InfoPicture } kind;
  int id;
  std::string text;
  RECT at;  // left, top, then width and height in place of right and bottom
};

struct FormDesign {
  std::string caption;
  SIZE client;
  std::vector<Item> items;
  UnattendedAnswers* unattended = nullptr;  // the form answers itself after the time-out
  int timeoutRadio = 0;                     // the choice it then makes (0: the one checked)
};

// The form while it is open.
class RetryForm {
 public:
  explicit RetryForm(const FormDesign& design) : design_(design) {}

  // Shows the form modal to the dialog window; IDOK or IDCANCEL.
  int Run(std::vector<std::string>& edits, int& checkedRadio);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
  void Create(HWND owner);
  void Answer(int result) { result_ = result; }

  const FormDesign& design_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH white_ = nullptr;
  int result_ = 0;
};

void RegisterFormClass() {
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

void RetryForm::Create(HWND owner) {
  RegisterFormClass();
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame = {0, 0, design_.client.cx, design_.client.cy};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred on the owner, or on the screen without one.
  RECT around;
  if (!owner || !::GetWindowRect(owner, &around)) ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
  int left = around.left + (around.right - around.left - width) / 2;
  int top = around.top + (around.bottom - around.top - height) / 2;
  window_ = ::CreateWindowExA(exStyle, kFormClass, design_.caption.c_str(), style, left, top, width, height, owner,
                              nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (!window_) return;
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
  HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  font_ = ::CreateFontA(-::MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  white_ = ::CreateSolidBrush(RGB(255, 255, 255));

  bool firstRadio = true;
  for (const Item& item : design_.items) {
    const char* cls = "STATIC";
    DWORD itemStyle = WS_CHILD | WS_VISIBLE;
    DWORD itemEx = 0;
    HICON picture = nullptr;
    switch (item.kind) {
      case Item::Text: itemStyle |= SS_LEFT; break;
      case Item::Group: cls = "BUTTON"; itemStyle |= BS_GROUPBOX; break;
      case Item::Edit:
      case Item::Password:
        cls = "EDIT";
        itemStyle |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (item.kind == Item::Password ? ES_PASSWORD : 0);
        break;
      case Item::Radio:
        cls = "BUTTON";
        itemStyle |= BS_AUTORADIOBUTTON | (firstRadio ? WS_GROUP | WS_TABSTOP : 0);
        firstRadio = false;
        break;
      case Item::Button:
      case Item::DefaultButton:
        cls = "BUTTON";
        itemStyle |= WS_TABSTOP | WS_GROUP | (item.kind == Item::DefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case Item::WarningPicture:
      case Item::InfoPicture: {
        int size = item.kind == Item::WarningPicture ? 24 : 16;
        LPCSTR which = reinterpret_cast<LPCSTR>(item.kind == Item::WarningPicture ? IDI_WARNING : IDI_INFORMATION);
        picture = static_cast<HICON>(::LoadImageA(nullptr, which, IMAGE_ICON, size, size, LR_SHARED));
        itemStyle |= SS_ICON | SS_REALSIZECONTROL;
        break;
      }
    }
    HWND child = ::CreateWindowExA(itemEx, cls, item.text.c_str(), itemStyle, item.at.left, item.at.top, item.at.right,
                                   item.at.bottom, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)),
                                   ::GetModuleHandleA(nullptr), nullptr);
    if (!child) continue;
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (picture) ::SendMessageA(child, STM_SETICON, reinterpret_cast<WPARAM>(picture), 0);
  }
}

int RetryForm::Run(std::vector<std::string>& edits, int& checkedRadio) {
  HWND owner = nullptr;
  if (DialogPort* port = CurrentDialogPort()) owner = reinterpret_cast<HWND>(port->DialogWindow());
  if (owner && !::IsWindow(owner)) owner = nullptr;
  Create(owner);
  if (!window_) return IDCANCEL;
  for (size_t i = 0; i < edits.size(); ++i) ::SetDlgItemTextA(window_, kFirstEdit + static_cast<int>(i), edits[i].c_str());
  if (checkedRadio) ::CheckRadioButton(window_, kFirstRadio, kFirstRadio + 9, checkedRadio);

  SetTaskbarPaused(true, false);
  bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  if (HWND first = ::GetNextDlgTabItem(window_, nullptr, FALSE)) ::SetFocus(first);
  if (design_.unattended) ::SetTimer(window_, kAnswerTimer, formTimeout, nullptr);

  while (result_ == 0) {
    MSG msg;
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // The program is asked to quit: give up, and let the loops outside see it.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      result_ = IDCANCEL;
      break;
    }
    if (!::IsDialogMessageA(window_, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }

  ::KillTimer(window_, kAnswerTimer);
  for (size_t i = 0; i < edits.size(); ++i) {
    HWND edit = ::GetDlgItem(window_, kFirstEdit + static_cast<int>(i));
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    edits[i] = std::move(text);
  }
  checkedRadio = 0;
  for (int id = kFirstRadio; id < kFirstRadio + 10; ++id)
    if (::IsDlgButtonChecked(window_, id) == BST_CHECKED) checkedRadio = id;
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

LRESULT CALLBACK RetryForm::Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  auto* form = reinterpret_cast<RetryForm*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!form || form->window_ != window) return ::DefWindowProcA(window, message, wp, lp);
  try {
    return form->Handle(message, wp, lp);
  } catch (...) {
    return 0;
  }
}

LRESULT RetryForm::Handle(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        if (design_.unattended) design_.unattended->Answered();
        Answer(LOWORD(wp));
      }
      return 0;
    case WM_CLOSE:
      // The close box gives up, as Cancel does.
      if (design_.unattended) design_.unattended->Answered();
      Answer(IDCANCEL);
      return 0;
    case WM_TIMER:
      if (wp == kAnswerTimer) {
        ::KillTimer(window_, kAnswerTimer);
        if (design_.unattended && design_.unattended->TimedOut()) {
          if (design_.timeoutRadio) ::CheckRadioButton(window_, kFirstRadio, kFirstRadio + 9, design_.timeoutRadio);
          Answer(IDOK);
        } else {
          Answer(IDCANCEL);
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
      return reinterpret_cast<LRESULT>(white_);
  }
  return ::DefWindowProcA(window_, message, wp, lp);
}

std::string Text(int number) { return BootstrapText(number); }

// Runs a form on the GUI thread, from whichever thread asks.
int Show(const FormDesign& design, std::vector<std::string>& edits, int& checkedRadio) {
  int result = IDCANCEL;
  bool ran = CallOnGuiThread([&] {
    RetryForm form(design);
    result = form.Run(edits, checkedRadio);
  });
  return ran ? result : IDCANCEL;
}

}  // namespace

bool AskRetryDownloadWithProxy(ProxySettings& proxy) {
  FormDesign design{Text(25), {310, 290}, {}};
  design.items = {
      {Item::WarningPicture, 100, "", {12, 12, 24, 24}},
      {Item::Text, 101, Text(26), {48, 12, 250, 42}},
      {Item::Group, 102, Text(27), {12, 60, 286, 138}},
      {Item::Text, 103, Text(28), {24, 85, 100, 16}},
      {Item::Edit, kFirstEdit, "", {130, 82, 156, 21}},
      {Item::Text, 104, Text(29), {24, 113, 100, 16}},
      {Item::Edit, kFirstEdit + 1, "", {130, 110, 156, 21}},
      {Item::Text, 105, Text(41), {24, 141, 100, 16}},
      {Item::Edit, kFirstEdit + 2, "", {130, 138, 156, 21}},
      {Item::Text, 106, Text(42), {24, 169, 100, 16}},
      {Item::Password, kFirstEdit + 3, "", {130, 166, 156, 21}},
      {Item::InfoPicture, 107, "", {12, 210, 16, 16}},
      {Item::Text, 108, Text(30), {36, 210, 262, 42}},
      {Item::DefaultButton, IDOK, Text(31), {136, 256, 75, 25}},
      {Item::Button, IDCANCEL, Text(32), {222, 256, 75, 25}},
  };
  std::vector<std::string> edits = {proxy.server, proxy.port, proxy.user, proxy.password};
  int radio = 0;
  int result = Show(design, edits, radio);
  if (result == IDOK) {
    proxy.server = edits[0];
    proxy.port = edits[1];
    proxy.user = edits[2];
    proxy.password = edits[3];
  }
  // The copies of the password go as soon as they are read.
  for (std::string& edit : edits) std::fill(edit.begin(), edit.end(), '\0');
  return result == IDOK;
}

DownloadRetry AskRetryDownload() {
  FormDesign design{Text(25), {435, 207}, {}, &downloadAnswers, 0};
  design.items = {
      {Item::WarningPicture, 100, "", {12, 12, 24, 24}},
      {Item::Text, 101, Text(49), {48, 12, 375, 30}},
      {Item::Text, 102, Text(50), {48, 48, 375, 16}},
      {Item::Radio, kFirstRadio, Text(51), {60, 70, 360, 18}},
      {Item::Radio, kFirstRadio + 1, Text(52), {60, 92, 360, 18}},
      {Item::InfoPicture, 103, "", {12, 126, 16, 16}},
      {Item::Text, 104, Text(53), {36, 124, 387, 32}},
      {Item::DefaultButton, IDOK, Text(38), {262, 170, 75, 25}},
      {Item::Button, IDCANCEL, Text(39), {348, 170, 75, 25}},
  };
  std::vector<std::string> edits;
  int radio = kFirstRadio;
  if (Show(design, edits, radio) != IDOK) return DownloadRetry::GiveUp;
  return radio == kFirstRadio + 1 ? DownloadRetry::NewCopy : DownloadRetry::Resume;
}

ExtractionRetry AskRetryExtraction() {
  FormDesign design{Text(33), {354, 200}, {}, &extractionAnswers, kFirstRadio};
  design.items = {
      {Item::WarningPicture, 100, "", {12, 12, 24, 24}},
      {Item::Text, 101, Text(34), {48, 12, 294, 42}},
      {Item::Radio, kFirstRadio, Text(35), {60, 62, 280, 18}},
      {Item::Radio, kFirstRadio + 1, Text(36), {60, 84, 280, 18}},
      {Item::InfoPicture, 102, "", {12, 118, 16, 16}},
      {Item::Text, 103, Text(37), {36, 116, 306, 32}},
      {Item::DefaultButton, IDOK, Text(38), {181, 163, 75, 25}},
      {Item::Button, IDCANCEL, Text(39), {267, 163, 75, 25}},
  };
  std::vector<std::string> edits;
  int radio = kFirstRadio;
  if (Show(design, edits, radio) != IDOK) return ExtractionRetry::GiveUp;
  return radio == kFirstRadio + 1 ? ExtractionRetry::Extract : ExtractionRetry::Download;
}

void SetRetryFormTimeout(unsigned ms) { formTimeout = ms; }

void ResetUnattendedRetries() {
  CallOnGuiThread([] {
    downloadAnswers.Answered();
    extractionAnswers.Answered();
  });
}

}  // namespace qm::ui
