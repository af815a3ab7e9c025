// A small wizard that keeps the window contract of the setup engine's dialogs,
// for testing the driver on its own: each page is a top-level window with the
// property "Quillmere.Dialog", each control carries "Quillmere.Name", buttons
// are BUTTON windows, edits EDIT, lists and combo boxes the standard classes.
// The pages mark their properties both ways the driver reads them: global
// atoms, and (on the options page) addresses of strings in this process.
//
//   fake_wizard RESULTS.txt [overlap]
//
// With "overlap" the page being left stays on screen for a moment after the
// next one appears, and a click that comes while both are shown is lost, as
// in a wizard that shows its next page before it hides the last one.
//
// Pages: welcome -> license (Next enabled by the accept box) -> options (edit,
// combo box, list box, a tree with a context menu on the context-menu key, a
// progress bar that fills) -> finish (its button inside a panel). Cancel asks
// first. At the end the wizard writes what the user chose to RESULTS.txt and
// exits with 0 (finished) or 1602 (cancelled).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

enum ControlId : int {
  kBack = 100, kNext, kCancel, kAccept, kTarget, kType, kFeatures, kTree, kProgress, kFinish, kPanel, kTitle,
  kMenuInstall = 200, kMenuUnavailable,
};

enum Page { kWelcome, kLicense, kOptions, kFinishPage, kPageCount };
const char* const kPageIds[] = {"welcome.dfm", "license.dfm", "options.dfm", "finish.dfm"};

HWND g_pages[kPageCount];
int g_current = -1;
bool g_overlap = false;
constexpr UINT_PTR kLeaveTimer = 2;
constexpr UINT kLeaveMs = 600;
int g_exit_code = -1;
std::vector<std::string> g_shown;
std::map<std::string, std::string> g_results;
HTREEITEM g_menu_item = nullptr;
WNDPROC g_tree_proc = nullptr;

void Mark(HWND window, const char* property, const char* value, bool by_address) {
  if (by_address) {
    // The literal lives as long as the process: its address stays valid.
    ::SetPropA(window, property, const_cast<char*>(value));
  } else {
    ::SetPropA(window, property, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(::GlobalAddAtomA(value))));
  }
}

HWND Make(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
          const char* name, bool by_address = false) {
  HWND control = ::CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr),
                                   nullptr);
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  Mark(control, "Quillmere.Name", name, by_address);
  return control;
}

void Buttons(HWND page, bool back_enabled, bool next_enabled, bool by_address) {
  HWND back = Make(page, "BUTTON", "< &Back", BS_PUSHBUTTON | WS_TABSTOP, 252, 326, 75, 23, kBack, "BackButton",
                   by_address);
  ::EnableWindow(back, back_enabled);
  HWND next = Make(page, "BUTTON", "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 327, 326, 75, 23, kNext,
                   "NextButton", by_address);
  ::EnableWindow(next, next_enabled);
  Make(page, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 413, 326, 75, 23, kCancel, "CancelButton", by_address);
}

// Whether more than one page is on screen (a page change under way).
bool Changing() {
  int shown = 0;
  for (HWND p : g_pages) shown += ::IsWindowVisible(p) ? 1 : 0;
  return shown > 1;
}

void Show(int page) {
  if (g_current >= 0) {
    if (g_overlap)
      ::SetTimer(g_pages[g_current], kLeaveTimer, kLeaveMs, nullptr);
    else
      ::ShowWindow(g_pages[g_current], SW_HIDE);
  }
  g_current = page;
  g_shown.push_back(kPageIds[page]);
  ::ShowWindow(g_pages[page], SW_SHOW);
  ::SetForegroundWindow(g_pages[page]);
  ::SetFocus(::GetDlgItem(g_pages[page], page == kFinishPage ? kPanel : kNext));
  if (page == kOptions) ::SetTimer(g_pages[page], 1, 100, nullptr);
}

std::string Text(HWND window) {
  char text[512] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string TreeText(HWND tree, HTREEITEM item) {
  char text[256] = {};
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = sizeof text;
  ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

// The context-menu key on the tree opens the menu of the selected item, at the
// item, the way the component tree of the setup does.
LRESULT CALLBACK TreeProc(HWND tree, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_KEYUP && w == VK_APPS) {
    HTREEITEM item = TreeView_GetSelection(tree);
    if (item) {
      RECT r = {};
      TreeView_GetItemRect(tree, item, &r, TRUE);
      POINT at = {r.right, r.bottom};
      ::ClientToScreen(tree, &at);
      HMENU menu = ::CreatePopupMenu();
      ::AppendMenuA(menu, MF_STRING, kMenuInstall, "Will be &installed");
      ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuA(menu, MF_STRING, kMenuUnavailable, "Entire feature will be &unavailable");
      g_menu_item = item;
      ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, ::GetParent(tree), nullptr);
      ::DestroyMenu(menu);
    }
    return 0;
  }
  return ::CallWindowProcA(g_tree_proc, tree, message, w, l);
}

void Finish(int code) {
  g_exit_code = code;
  ::PostQuitMessage(0);
}

LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case DM_GETDEFID:
      return MAKELRESULT(page == g_pages[kFinishPage] ? kFinish : kNext, DC_HASDEFID);
    case WM_TIMER: {
      if (w == kLeaveTimer) {
        ::KillTimer(page, kLeaveTimer);
        if (page != g_pages[g_current]) ::ShowWindow(page, SW_HIDE);
        return 0;
      }
      HWND bar = ::GetDlgItem(page, kProgress);
      if (::SendMessageA(bar, PBM_STEPIT, 0, 0) >= 90) ::KillTimer(page, 1);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      if (header->idFrom == kTree && header->code == TVN_SELCHANGEDA) {
        const auto* change = reinterpret_cast<const NMTREEVIEWA*>(l);
        g_results["TREE"] = TreeText(header->hwndFrom, change->itemNew.hItem);
      }
      return 0;
    }
    case WM_CLOSE:
      return 0;  // the close box never closes a page
    case WM_COMMAND: {
      const int id = LOWORD(w), code = HIWORD(w);
      if (g_overlap && Changing() && code == BN_CLICKED) return 0;
      if (id == kNext && code == BN_CLICKED && g_current + 1 < kPageCount) Show(g_current + 1);
      else if (id == kBack && code == BN_CLICKED && g_current > 0) Show(g_current - 1);
      else if (id == kFinish && code == BN_CLICKED) Finish(0);
      else if (id == kCancel && code == BN_CLICKED) {
        if (::MessageBoxA(page, "Are you sure you want to cancel?", "Fake Wizard",
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
          Finish(1602);
      } else if (id == kAccept && code == BN_CLICKED) {
        const bool accepted = ::SendMessageA(reinterpret_cast<HWND>(l), BM_GETCHECK, 0, 0) == BST_CHECKED;
        g_results["LICENSE"] = accepted ? "TRUE" : "FALSE";
        ::EnableWindow(::GetDlgItem(page, kNext), accepted);
      } else if (id == kTarget && code == EN_CHANGE) {
        g_results["TARGETDIR"] = Text(reinterpret_cast<HWND>(l));
      } else if (id == kType && code == CBN_SELCHANGE) {
        HWND combo = reinterpret_cast<HWND>(l);
        char text[64] = {};
        ::SendMessageA(combo, CB_GETLBTEXT, ::SendMessageA(combo, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
        g_results["TYPE"] = text;
      } else if (id == kFeatures && code == LBN_SELCHANGE) {
        HWND list = reinterpret_cast<HWND>(l);
        std::string selected;
        const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          if (::SendMessageA(list, LB_GETSEL, i, 0) <= 0) continue;
          char text[64] = {};
          ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          selected += (selected.empty() ? "" : ",") + std::string(text);
        }
        g_results["FEATURES"] = selected;
      } else if ((id == kMenuInstall || id == kMenuUnavailable) && g_menu_item) {
        HWND tree = ::GetDlgItem(page, kTree);
        g_results["MENU:" + TreeText(tree, g_menu_item)] = id == kMenuInstall ? "installed" : "unavailable";
      }
      return 0;
    }
  }
  return ::DefWindowProcA(page, message, w, l);
}

// A panel forwards its children's commands to the page, as a container does.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_COMMAND) return ::SendMessageA(::GetParent(panel), message, w, l);
  return ::DefWindowProcA(panel, message, w, l);
}

HWND MakePage(int index) {
  RECT r = {0, 0, 500, 360};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ::AdjustWindowRectEx(&r, style, FALSE, WS_EX_APPWINDOW);
  HWND page = ::CreateWindowExA(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, "FakeWizardPage", "Fake Wizard", style, 200,
                                150, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
  Mark(page, "Quillmere.Dialog", kPageIds[index], false);
  return page;
}

void BuildPages() {
  HWND p = g_pages[kWelcome] = MakePage(kWelcome);
  Make(p, "STATIC", "Welcome to the Fake Wizard", 0, 16, 16, 468, 20, kTitle, "TitleLabel");
  Buttons(p, false, true, false);

  p = g_pages[kLicense] = MakePage(kLicense);
  Make(p, "EDIT", "Terms of use.", ES_MULTILINE | ES_READONLY | WS_BORDER, 16, 16, 468, 200, 0, "LicenseMemo");
  Make(p, "BUTTON", "I &accept the terms", BS_AUTOCHECKBOX | WS_TABSTOP, 16, 230, 300, 17, kAccept, "AcceptBox");
  Buttons(p, true, false, false);

  p = g_pages[kOptions] = MakePage(kOptions);
  Make(p, "EDIT", "C:\\Program Files\\Fake", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 16, 16, 376, 21, kTarget,
       "TargetEdit", true);
  HWND combo = Make(p, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 16, 48, 200, 120, kType, "TypeCombo", true);
  for (const char* item : {"Typical", "Complete", "Custom"})
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  HWND list = Make(p, "LISTBOX", "", LBS_NOTIFY | LBS_MULTIPLESEL | WS_BORDER | WS_TABSTOP, 16, 80, 200, 80,
                   kFeatures, "FeatureList", true);
  for (const char* item : {"Program", "Help", "Samples"})
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  HWND tree = Make(p, WC_TREEVIEWA, "", TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                   WS_BORDER | WS_TABSTOP, 232, 80, 250, 160, kTree, "ComponentTree", true);
  TVINSERTSTRUCTA insert = {};
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>("Program");
  HTREEITEM program = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  insert.hParent = program;
  insert.item.pszText = const_cast<char*>("Help");
  ::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
  insert.hParent = TVI_ROOT;
  insert.item.pszText = const_cast<char*>("Tools");
  ::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
  ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(program));
  g_tree_proc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeProc)));
  HWND bar = Make(p, PROGRESS_CLASSA, "", 0, 16, 260, 468, 18, kProgress, "ProgressBar", true);
  ::SendMessageA(bar, PBM_SETSTEP, 10, 0);
  Buttons(p, true, true, true);

  p = g_pages[kFinishPage] = MakePage(kFinishPage);
  Make(p, "STATIC", "Setup has finished.", 0, 16, 16, 468, 20, kTitle, "TitleLabel");
  HWND panel = ::CreateWindowExA(WS_EX_CONTROLPARENT, "FakePanel", "", WS_CHILD | WS_VISIBLE, 0, 312, 500, 48, p,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPanel)), ::GetModuleHandleA(nullptr), nullptr);
  Mark(panel, "Quillmere.Name", "FooterPanel", false);
  Make(panel, "BUTTON", "&Finish", BS_DEFPUSHBUTTON | WS_TABSTOP, 327, 14, 75, 23, kFinish, "FinishButton");
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  WNDCLASSA page_class = {};
  page_class.lpfnWndProc = PageProc;
  page_class.hInstance = instance;
  page_class.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  page_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  page_class.lpszClassName = "FakeWizardPage";
  ::RegisterClassA(&page_class);
  WNDCLASSA panel_class = page_class;
  panel_class.lpfnWndProc = PanelProc;
  panel_class.lpszClassName = "FakePanel";
  ::RegisterClassA(&panel_class);

  g_overlap = __argc > 2 && std::string(__argv[2]) == "overlap";
  BuildPages();
  Show(kWelcome);
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (g_current >= 0 && ::IsDialogMessageA(g_pages[g_current], &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }

  std::string shown;
  for (const std::string& page : g_shown) shown += (shown.empty() ? "" : ",") + page;
  g_results["SHOWN"] = shown;
  if (__argc > 1) {
    if (std::FILE* out = std::fopen(__argv[1], "w")) {
      for (const auto& [key, value] : g_results) std::fprintf(out, "%s=%s\n", key.c_str(), value.c_str());
      std::fclose(out);
    }
  }
  return g_exit_code;
}
