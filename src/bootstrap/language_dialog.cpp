/*
 * Builds and runs the language dialog as a plain window rather than from a dialog template. Create
 * registers a class, scales a fixed 96-dpi layout to the screen's dpi, centres the form in the
 * work area and adds the controls, tagging each with a name property. Run fills the combo box,
 * then runs a modal loop until the window procedure records OK or Cancel. It then reads the
 * selection and tears everything down in order. Choose guards the inputs, and a cancel or an empty
 * list gives no choice.
 */
#include "bootstrap/language_dialog.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "script/script_error.h"
#include "texts/bootstrap_texts.h"
#include "ui/controls/window_control.h"
#include "win32/modal_loop.h"
#include "win32/text.h"

namespace qm {

namespace {

constexpr const char* kFormClass = "QuillmereSetLanguage";
constexpr const char* kDialogName = "SetLanguage";
constexpr int kComboId = 100;

// The form's layout at 96 dpi: client area, and each control's left, top, width and
// height.
constexpr SIZE kClient = {241, 127};
// The RECT fields are reused as left, top, width and height, so right and bottom hold sizes, not
// edges.
struct Placed {
  const char* name;
  int id;
  RECT at;  // left, top, width, height
};
constexpr Placed kImage = {"Image1", 0, {16, 16, 32, 32}};
constexpr Placed kPrompt = {"Label1", 0, {56, 16, 169, 33}};
constexpr Placed kCombo = {"LangCombo", kComboId, {56, 56, 169, 160}};
constexpr Placed kOk = {"BitBtn1", IDOK, {72, 88, 75, 25}};
constexpr Placed kCancel = {"BitBtn2", IDCANCEL, {152, 88, 75, 25}};

// A window property holding a global atom of a name, removed with the window.
class NameMark {
 public:
  // The name is stored as a global atom so that other processes can read it through the property.
  // When the atom cannot be added, no property is set and the destructor does nothing.
  NameMark(HWND window, const char* property, const char* name) : window_(window), property_(property) {
    atom_ = ::GlobalAddAtomA(name);
    if (atom_) ::SetPropA(window_, property_, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom_)));
  }
  ~NameMark() {
    if (!atom_) return;
    ::RemovePropA(window_, property_);
    ::GlobalDeleteAtom(atom_);
  }
  // Not copyable: a copy would remove the property and delete the atom twice.
  NameMark(const NameMark&) = delete;
  NameMark& operator=(const NameMark&) = delete;

 private:
  HWND window_;
  const char* property_;
  ATOM atom_ = 0;
};

class LanguageForm {
 public:
  std::optional<size_t> Run(const std::vector<std::string>& languages, size_t selected);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
  bool Create();
  HWND Add(const char* cls, const Placed& placed, const std::string& text, DWORD style);
  // Converts a 96-dpi measure to screen pixels, rounded. At 120 dpi, MulDiv(241, 120, 96) gives
  // 301.
  int Scale(int value) const { return ::MulDiv(value, dpi_, 96); }

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  // Stays 0 until the window procedure stores IDOK or IDCANCEL; RunModalLoop is handed this field
  // to watch.
  int result_ = 0;
  // Held here so that every name property and its atom can be released in Run before the windows
  // are destroyed.
  std::vector<std::unique_ptr<NameMark>> marks_;
};

void RegisterFormClass() {
  // The class is registered once per process, and a class left by an earlier registration also
  // counts. Its procedure is DefWindowProcA; the form's own procedure is swapped in after
  // creation.
  static bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour used as a class brush must be given as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

HWND LanguageForm::Add(const char* cls, const Placed& placed, const std::string& text, DWORD style) {
  HWND child = ::CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, Scale(placed.at.left),
                                 Scale(placed.at.top), Scale(placed.at.right), Scale(placed.at.bottom), window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(placed.id)), ::GetModuleHandleA(nullptr),
                                 nullptr);
  // A control that cannot be created gets no font and no name mark. The form is shown without it.
  if (!child) return nullptr;
  ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  marks_.push_back(std::make_unique<NameMark>(child, ui::kNameProperty, placed.name));
  return child;
}

bool LanguageForm::Create() {
  RegisterFormClass();
  HDC screen = ::GetDC(nullptr);
  // The screen's LOGPIXELSY drives all scaling, so the layout grows with the system's dpi setting.
  dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
  // The scaled client size is enlarged by the frame and caption, so the client area itself is 241
  // by 127 at 96 dpi.
  RECT frame = {0, 0, Scale(kClient.cx), Scale(kClient.cy)};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Centred in the work area, so the taskbar is left out. For example, a work area from 0 to 1000
  // and a window 260 wide gives left 370.
  int left = work.left + (work.right - work.left - width) / 2;
  int top = work.top + (work.bottom - work.top - height) / 2;
  window_ = ::CreateWindowExA(exStyle, kFormClass, BootstrapText(text_id::kSelectLanguageCaption).c_str(), style, left,
                              top, width, height, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (!window_) return false;
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
  // Procedure now handles the form's messages and finds the form through the GWLP_USERDATA pointer
  // stored just before the swap. Messages sent during creation went to DefWindowProcA.
  marks_.push_back(std::make_unique<NameMark>(window_, ui::kDialogProperty, kDialogName));
  // The negative height asks for a character height of 8 points, MulDiv(8, dpi, 72) pixels: 11 at
  // 96 dpi.
  font_ = ::CreateFontA(-::MulDiv(8, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");

  // The question-mark icon is loaded shared at the scaled size; a shared icon is never destroyed
  // here.
  if (HWND image = Add("STATIC", kImage, "", SS_ICON | SS_REALSIZECONTROL))
    ::SendMessageA(image, STM_SETICON,
                   reinterpret_cast<WPARAM>(::LoadImageA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION), IMAGE_ICON,
                                                         Scale(32), Scale(32), LR_SHARED)),
                   0);
  Add("STATIC", kPrompt, BootstrapText(text_id::kSelectLanguagePrompt), SS_LEFT);
  // A drop-down list accepts only its own items. The height of 160 is the height of the opened
  // list, not of the closed box.
  Add("COMBOBOX", kCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP);
  Add("BUTTON", kOk, BootstrapText(text_id::kOk), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
  Add("BUTTON", kCancel, BootstrapText(text_id::kCancel), BS_PUSHBUTTON | WS_TABSTOP);
  return true;
}

std::optional<size_t> LanguageForm::Run(const std::vector<std::string>& languages, size_t selected) {
  // A dialog that cannot be shown is no choice of the user's: the start fails.
  if (!Create())
    throw ScriptError("The language dialog cannot be created: " + win32::ErrorText(::GetLastError()));
  HWND combo = ::GetDlgItem(window_, kComboId);
  // Items are added in the given order and not sorted (no CBS_SORT), so an item's index equals its
  // index in languages.
  for (const std::string& language : languages) ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(language.c_str()));
  ::SendMessageA(combo, CB_SETCURSEL, selected, 0);

  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  ::SetFocus(combo);
  // Asked to quit, the dialog counts as cancelled.
  win32::RunModalLoop(window_, result_, IDCANCEL);
  // The selection is read while the combo box still exists. CB_ERR means no item is selected.
  LRESULT chosen = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // Name properties and atoms are removed while their windows still exist. The user-data pointer
  // is then cleared so that no message during destruction reaches the form.
  marks_.clear();
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  ::DestroyWindow(window_);
  window_ = nullptr;
  ::DeleteObject(font_);
  // Only OK with a selected item is a choice. Cancel, closing the window and no selection all give
  // nothing.
  if (result_ != IDOK || chosen == CB_ERR) return std::nullopt;
  return static_cast<size_t>(chosen);
}

LRESULT CALLBACK LanguageForm::Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  // Messages that arrive before the pointer is set, after Run clears it, or for another window go
  // to the default procedure.
  auto* form = reinterpret_cast<LanguageForm*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!form || form->window_ != window) return ::DefWindowProcA(window, message, wp, lp);
  switch (message) {
    case DM_GETDEFID:
      // Reports OK as the default button to whatever asks with DM_GETDEFID, so Enter can pick it.
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
      // Only the two buttons' identifiers set a result. Other commands, such as the combo box's
      // notifications under identifier 100, are ignored.
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) form->result_ = LOWORD(wp);
      return 0;
    case WM_CLOSE:
      // Closing from the caption or with Alt+F4 counts as Cancel. The window stays until Run
      // destroys it.
      form->result_ = IDCANCEL;
      return 0;
  }
  return ::DefWindowProcA(window, message, wp, lp);
}

}  // namespace

std::optional<size_t> Win32LanguageDialog::Choose(const std::vector<std::string>& languages, size_t selected) {
  // An empty list shows no dialog and gives no choice. A preselection out of range falls back to
  // the first item.
  if (languages.empty()) return std::nullopt;
  LanguageForm form;
  return form.Run(languages, selected < languages.size() ? selected : 0);
}

}  // namespace qm
