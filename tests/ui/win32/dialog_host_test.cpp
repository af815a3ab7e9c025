// The dialog hosts under Wine: designs loaded into real windows, bound to the
// process's variables, clicked and typed into through their windows, and a
// wizard loop run by the interpreter with the real dialog system.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>

#include "script/interpreter.h"
#include "script/script_error.h"
#include "script/script_loader.h"
#include "script_text.h"
#include "screenshot.h"
#include "ui/host/glass_system.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/wizard/dialog_commands.h"
#include "ui/wizard/dialog_port.h"
#include "ui/workers/worker_thread.h"
#include "wizard_buttons.h"
#include "wizard_driver.h"

namespace qm::ui {
namespace {

using namespace qm::ui::testing;

// A page of the usual wizard size with Back, Next and Cancel.
std::string Page(const std::string& name, const std::string& caption, const std::string& controls,
                 const std::string& size = "ClientHeight = 300\n  ClientWidth = 420") {
  return "object " + name + ": T" + name + "\n  BorderStyle = bsDialog\n  Caption = '" + caption + "'\n  " + size +
         "\n  Font.Name = 'Tahoma'\n  Font.Height = -11\n  PixelsPerInch = 96\n" + controls +
         kWizardButtons + "end\n";
}

const char* kLicenceControls = R"(  object Memo1: TMemo
    Left = 8
    Top = 8
    Width = 400
    Height = 60
    ScrollBars = ssVertical
    Tag = 2
    TabOrder = 0
  end
  object AcceptBox: TRzCheckBox
    Left = 8
    Top = 80
    Width = 300
    Height = 17
    Caption = 'I &accept the licence of $TITLE$'
    Enabled = False
    Hint = 'LICENSE'
    TabOrder = 1
  end
  object Choice1: TRzRadioButton
    Left = 8
    Top = 110
    Width = 200
    Height = 17
    Caption = 'Typical'
    Hint = 'TYPICAL'
    TabOrder = 2
  end
  object Choice2: TRzRadioButton
    Left = 8
    Top = 130
    Width = 200
    Height = 17
    Caption = 'Custom'
    Hint = 'CUSTOM'
    TabOrder = 3
  end
  object Fruit: TListBox
    Left = 220
    Top = 110
    Width = 180
    Height = 60
    Hint = 'FRUIT'
    Items.Strings = (
      'Apple'
      'Pear')
    TabOrder = 4
  end
  object Size: TComboBox
    Left = 220
    Top = 180
    Width = 180
    Height = 21
    Style = csDropDownList
    Hint = 'SIZE'
    Items.Strings = (
      'Small'
      'Large')
    TabOrder = 5
  end
  object Status: TStaticText
    Left = 8
    Top = 180
    Width = 200
    Height = 17
    Caption = 'not read'
    TabOrder = 6
  end
)";

const char* kLicenceRules =
    "IF (Memo1.MaxLength = 2147483647)  THEN  AcceptBox.Enabled := True;\r\n"
    "IF (Memo1.MaxLength = 2147483647)  THEN  Status.Caption := read;\r\n"
    "IF (AcceptBox.Checked = True)  THEN  NextButton.Enabled := True;\r\n"
    "IF (AcceptBox.Checked = False)  THEN  NextButton.Enabled := False;\r\n";

const char* kFolderControls = R"(  object FolderEdit: TEdit
    Left = 8
    Top = 40
    Width = 300
    Height = 21
    Hint = 'TARGETDIR'
    Tag = 2
    TabOrder = 0
  end
  object Serial: TEdit
    Left = 8
    Top = 80
    Width = 60
    Height = 21
    Hint = 'SERIAL'
    MaxLength = 4
    TabOrder = 1
  end
  object Serial2: TEdit
    Left = 80
    Top = 80
    Width = 60
    Height = 21
    Hint = 'SERIAL2'
    TabOrder = 2
  end
  object Password: TEdit
    Left = 8
    Top = 120
    Width = 120
    Height = 21
    Hint = 'PASSWORD'
    PasswordChar = '*'
    TabOrder = 3
  end
)";

class DialogHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    support_ = std::string(temp) + "qm-dialogs-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(counter_++) + "\\";
    std::filesystem::create_directories(support_);
    Variables().Clear();
    Variables().Put("TITLE", "Widgets");
    Variables().Put("TARGETDIR", "C:\\Program Files\\Acme\\Widgets\\");
    dialogs_ = CreateWizardDialogs(session_);
    dialogs_->Initialise(support_);
  }

  void TearDown() override {
    ReleaseWizardDialogs();
    dialogs_.reset();
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(support_, ignored);
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(support_ + name, std::ios::binary) << text;
  }

  // Writes a design and its rules file and preloads it under key.
  void Load(const std::string& key, const std::string& name, const std::string& design, const std::string& rules = "") {
    Write(name + ".dfm", design);
    Write(name + ".dfm.zyrf", rules);
    dialogs_->Preload(key, support_ + name + ".dfm");
  }

  DialogPort& Port() { return *CurrentDialogPort(); }

  HWND ShowModeless(const std::string& key) {
    Port().Bind(key);
    return reinterpret_cast<HWND>(Port().Show(key, false).window);
  }

  static int counter_;
  Session session_;
  std::string support_;
  std::unique_ptr<DialogSystem> dialogs_;
};

int DialogHostTest::counter_ = 0;

TEST_F(DialogHostTest, PreloadRefusesWhatAHostCannotLoad) {
  const struct {
    const char* what;
    std::string design;
    bool rules;
  } cases[] = {
      {"missing rules file", Page("Welcome", "x", ""), false},
      {"unknown handler", Page("Welcome", "x", "  object B: TButton\n    OnClick = NextClick\n  end\n"), true},
      {"unregistered class", Page("Welcome", "x", "  object B: TSpinEdit\n  end\n"), true},
      {"broken design", "object Welcome: TWelcome\n  Caption = 'x", true},
  };
  for (const auto& c : cases) {
    Write("broken.dfm", c.design);
    std::filesystem::remove(support_ + "broken.dfm.zyrf");
    if (c.rules) Write("broken.dfm.zyrf", "");
    EXPECT_ANY_THROW(dialogs_->Preload("0", support_ + "broken.dfm")) << c.what;
  }
}

TEST_F(DialogHostTest, ControlsAreStandardWindowsCarryingTheirNames) {
  Load("3", "licence", Page("Licence", "Licence", kLicenceControls), kLicenceRules);
  HWND page = ShowModeless("3");
  ASSERT_TRUE(page);
  EXPECT_EQ(AtomProperty(page, "Quillmere.Dialog"), "licence.dfm");
  const struct {
    const char* name;
    const char* windowClass;
    LONG buttonType;  // -1: not a button
  } cases[] = {
      {"NextButton", "Button", BS_DEFPUSHBUTTON},
      {"BackButton", "Button", BS_PUSHBUTTON},
      {"AcceptBox", "Button", BS_AUTOCHECKBOX},
      {"Choice1", "Button", BS_RADIOBUTTON},
      {"Memo1", "Edit", -1},
      {"Fruit", "ListBox", -1},
      {"Size", "ComboBox", -1},
      {"Status", "Static", -1},
  };
  for (const auto& c : cases) {
    HWND control = FindControl(page, c.name);
    ASSERT_TRUE(control) << c.name;
    EXPECT_TRUE(EqualsNoCase(ClassOf(control), c.windowClass)) << c.name << " is " << ClassOf(control);
    if (c.buttonType >= 0) {
      EXPECT_EQ(::GetWindowLongA(control, GWL_STYLE) & 0xF, c.buttonType) << c.name;
    }
  }
  EXPECT_EQ(TextOf(FindControl(page, "AcceptBox")), "I &accept the licence of Widgets");
  EXPECT_EQ(TextOf(page), "Licence - Quillmere Wizard");
  // Next is disabled until the licence is accepted: Enter presses nothing.
  EXPECT_EQ(::SendMessageA(page, DM_GETDEFID, 0, 0), 0);
  // The tab stops follow TabOrder.
  std::vector<std::string> tabs;
  HWND first = ::GetNextDlgTabItem(page, nullptr, FALSE);
  for (HWND at = first; at && tabs.size() < 20;) {
    tabs.push_back(AtomProperty(at, "Quillmere.Name"));
    at = ::GetNextDlgTabItem(page, at, FALSE);
    if (at == first) break;
  }
  // The memo is first (its hint text fits, so the check box is enabled); the
  // disabled Next is no tab stop, and radio buttons are tab stops only while
  // checked (none is).
  EXPECT_EQ(tabs, (std::vector<std::string>{"Memo1", "AcceptBox", "Fruit", "Size", "BackButton", "CancelButton"}));
}

TEST_F(DialogHostTest, BoundControlsWriteTheirVariablesAndRulesFollow) {
  Variables().Put("LICENSE", "FALSE");
  Variables().Put("TYPICAL", "TRUE");
  Variables().Put("CUSTOM", "FALSE");
  Variables().Put("FRUIT", "Pear");
  Variables().Put("SIZE", "large");
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "Line " + std::to_string(i) + "\r\n";
  Write("license.txt", longText);
  Load("3", "licence", Page("Licence", "Licence", kLicenceControls), kLicenceRules);
  HWND page = ShowModeless("3");
  HWND accept = FindControl(page, "AcceptBox"), next = FindControl(page, "NextButton");
  EXPECT_FALSE(::IsWindowEnabled(accept)) << "the licence text has not been read";
  EXPECT_EQ(::SendMessageA(FindControl(page, "Choice1"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageA(FindControl(page, "Fruit"), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(::SendMessageA(FindControl(page, "Size"), CB_GETCURSEL, 0, 0), 1);
  // The licence counts as read once scrolled to its end.
  HWND memo = FindControl(page, "Memo1");
  EXPECT_EQ(TextOf(memo).substr(0, 8), "Line 0\r\n");
  ::SendMessageA(memo, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_TRUE(::IsWindowEnabled(accept)) << "scrolling to the end lets the rules enable the check box";
  EXPECT_EQ(TextOf(FindControl(page, "Status")), "read");

  EXPECT_FALSE(::IsWindowEnabled(next));
  EXPECT_TRUE(Click(page, "AcceptBox"));
  EXPECT_EQ(Variables().Get("LICENSE"), "TRUE");
  EXPECT_TRUE(::IsWindowEnabled(next));
  EXPECT_TRUE(Click(page, "AcceptBox"));
  EXPECT_EQ(Variables().Get("LICENSE"), "FALSE");
  EXPECT_FALSE(::IsWindowEnabled(next));

  EXPECT_TRUE(Click(page, "Choice2"));
  EXPECT_EQ(Variables().Get("TYPICAL"), "FALSE");
  EXPECT_EQ(Variables().Get("CUSTOM"), "TRUE");
  EXPECT_EQ(::SendMessageA(FindControl(page, "Choice1"), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  HWND fruit = FindControl(page, "Fruit");
  ::SendMessageA(fruit, LB_SETCURSEL, 0, 0);
  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(fruit), LBN_SELCHANGE), reinterpret_cast<LPARAM>(fruit));
  EXPECT_EQ(Variables().Get("FRUIT"), "Apple");
  HWND size = FindControl(page, "Size");
  ::SendMessageA(size, CB_SETCURSEL, 0, 0);
  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(size), CBN_SELCHANGE), reinterpret_cast<LPARAM>(size));
  EXPECT_EQ(Variables().Get("SIZE"), "Small");
}

TEST_F(DialogHostTest, ALicenceThatFitsCountsAsReadAtOnce) {
  Write("license.txt", "Short terms.");
  Load("3", "licence", Page("Licence", "Licence", kLicenceControls), kLicenceRules);
  HWND page = ShowModeless("3");
  EXPECT_TRUE(::IsWindowEnabled(FindControl(page, "AcceptBox")));
}

TEST_F(DialogHostTest, EditsTypeIntoVariablesAndMoveOnWhenFull) {
  Variables().Put("TARGETDIR", "");
  Load("5", "folder", Page("Folder", "Folder", kFolderControls));
  HWND page = ShowModeless("5");
  HWND folder = FindControl(page, "FolderEdit");
  EXPECT_EQ(TextOf(folder), "") << "an empty TARGETDIR leaves the edit empty";
  Type(page, "FolderEdit", "D:\\Apps\\Widgets");
  EXPECT_EQ(Variables().Get("TARGETDIR"), "D:\\Apps\\Widgets");
  ::SetFocus(FindControl(page, "Serial"));
  Type(page, "Serial", "12");
  EXPECT_EQ(::GetFocus(), FindControl(page, "Serial"));
  Type(page, "Serial", "1234");
  EXPECT_EQ(Variables().Get("SERIAL"), "1234");
  EXPECT_EQ(::GetFocus(), FindControl(page, "Serial2")) << "a full edit moves the focus to the next tab order";
  HWND password = FindControl(page, "Password");
  EXPECT_EQ(::SendMessageA(password, EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_TRUE(::GetWindowLongA(password, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(DialogHostTest, ModalPageEndsWithTheButtonsRole) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  const struct {
    const char* button;
    int answer;  // for the cancel question
    int result;
  } cases[] = {{"NextButton", 0, 6}, {"BackButton", 0, 7}, {"CancelButton", IDYES, 2}};
  for (const auto& c : cases) {
    Port().Bind("1");
    std::vector<Step> steps = {{"welcome.dfm", [&](HWND page) { return Click(page, c.button); }}};
    if (c.answer) steps.push_back({"", [&](HWND) { return AnswerMessageBox(nullptr, c.answer); }});
    Driver driver(steps);
    DialogPort::Shown shown = Port().Show("1", true);
    EXPECT_FALSE(driver.TimedOut()) << c.button;
    EXPECT_EQ(shown.result, c.result) << c.button;
    Port().Release("1");
  }
  EXPECT_EQ(Variables().Get("KUVO_IsCancelled"), "TRUE");
}

TEST_F(DialogHostTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  Port().Bind("1");
  // A key goes to the control with the focus, once the page has given it one.
  auto key = [](HWND page, WPARAM vk) {
    HWND target = ::GetFocus();
    if (!target || (target != page && !::IsChild(page, target))) return false;
    ::PostMessageA(target, WM_KEYDOWN, vk, 0);
    ::PostMessageA(target, WM_KEYUP, vk, 0xC0000000);
    return true;
  };
  bool asked = false;
  Driver driver({{"welcome.dfm", [&](HWND page) { return key(page, VK_ESCAPE); }},
                 {"", [&](HWND) { return asked = AnswerMessageBox(nullptr, IDNO); }},
                 {"welcome.dfm",
                  [&](HWND page) {
                    // Enter goes to the page once the question has gone.
                    return !FindMessageBox(nullptr) && key(page, VK_RETURN);
                  }}});
  EXPECT_EQ(Port().Show("1", true).result, 6);
  EXPECT_TRUE(asked) << "Esc pressed the cancel button, which asked";
}

TEST_F(DialogHostTest, CancelAnsweredNoKeepsThePage) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  Port().Bind("1");
  bool stillShown = false;
  Driver driver({{"welcome.dfm", [](HWND page) { return Click(page, "CancelButton"); }},
                 {"", [](HWND) { return AnswerMessageBox(nullptr, IDNO); }},
                 {"welcome.dfm", [&](HWND page) {
                    if (FindMessageBox(nullptr)) return false;
                    stillShown = ::IsWindowEnabled(FindControl(page, "CancelButton"));
                    return Click(page, "NextButton");
                  }}});
  EXPECT_EQ(Port().Show("1", true).result, 6);
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(Variables().Get("KUVO_IsCancelled"), "FALSE");
}

TEST_F(DialogHostTest, CloseBoxNeverClosesAPage) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  HWND page = ShowModeless("1");
  LRESULT defId = ::SendMessageA(page, DM_GETDEFID, 0, 0);
  EXPECT_EQ(HIWORD(defId), DC_HASDEFID) << "Enter presses the default button";
  EXPECT_EQ(::GetDlgItem(page, LOWORD(defId)), FindControl(page, "NextButton"));
  ::SendMessageA(page, WM_CLOSE, 0, 0);
  ::SendMessageA(page, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(::IsWindowVisible(page));
  HMENU menu = ::GetSystemMenu(page, FALSE);
  EXPECT_TRUE(::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  char about[64] = {};
  ::GetMenuStringA(menu, 1025, about, sizeof about, MF_BYCOMMAND);
  EXPECT_STREQ(about, "About Quillmere Wizard...");
}

TEST_F(DialogHostTest, PagesOfTheSameSizeStayWherePreviousOneWas) {
  Load("1", "one", Page("One", "One", ""));
  Load("2", "two", Page("Two", "Two", ""));
  Load("3", "big", Page("Big", "Big", "", "ClientHeight = 400\n  ClientWidth = 560"));
  HWND one = ShowModeless("1");
  ::SetWindowPos(one, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Port().HideCurrent();
  HWND two = ShowModeless("2");
  RECT r;
  ::GetWindowRect(two, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_FALSE(::IsWindowVisible(one)) << "one page is visible at a time";
  HWND big = ShowModeless("3");
  ::GetWindowRect(big, &r);
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 2) << "another size is centred";
  EXPECT_FALSE(::IsWindowVisible(two));
}

TEST_F(DialogHostTest, SilentShowShowsNothing) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  session_.silent = true;
  DialogPort::Shown shown = Port().Show("1", true);
  EXPECT_EQ(shown.result, 6);
  EXPECT_EQ(FindPage("welcome.dfm"), nullptr);
  session_.silent = false;
}

TEST_F(DialogHostTest, PreloadingAKeyAgainReplacesItsHost) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  HWND first = ShowModeless("1");
  Port().HideCurrent();
  Load("1", "other", Page("Other", "Other", ""));
  EXPECT_FALSE(::IsWindow(first));
  HWND second = ShowModeless("1");
  EXPECT_EQ(AtomProperty(second, "Quillmere.Dialog"), "other.dfm");
}

struct StoreOfTwo : ComponentSource {
  std::vector<ComponentEntry> entries = {{"Program", true}, {"Program\\Help", false}, {"Hidden", true, true}};
  std::vector<ComponentEntry> List() override { return entries; }
  void SetSelected(const std::string& name, bool selected) override {
    for (ComponentEntry& entry : entries)
      if (entry.name == name) entry.selected = selected;
  }
  std::string Description(const std::string& name) override { return "About " + name; }
  std::int64_t Size(const std::string& name) override { return name == "Program" ? 2048 * 1024 : 10; }
};

std::string TreeText(HWND tree, HTREEITEM item) {
  char text[256] = {};
  TVITEMA data = {};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return text;
}

TEST_F(DialogHostTest, ComponentTreeShowsTheStoreAndDescribesTheSelection) {
  StoreOfTwo store;
  SetWizardComponents(&store);
  Load("4", "features", Page("Features", "Features", R"(  object Tree: TTreeView
    Left = 8
    Top = 8
    Width = 200
    Height = 200
    Tag = 1
    TabOrder = 0
  end
  object About: TStaticText
    Left = 220
    Top = 8
    Width = 180
    Height = 40
    Tag = 2
    TabOrder = 1
  end
  object Needed: TStaticText
    Left = 220
    Top = 60
    Width = 180
    Height = 17
    Tag = 3
    TabOrder = 2
  end
)"));
  HWND page = ShowModeless("4");
  HWND tree = FindControl(page, "Tree");
  EXPECT_EQ(::SendMessageA(tree, TVM_GETCOUNT, 0, 0), 2) << "the hidden component is not shown";
  HTREEITEM root = TreeView_GetRoot(tree);
  HTREEITEM child = TreeView_GetChild(tree, root);
  EXPECT_EQ(TreeText(tree, root), "Program");
  EXPECT_EQ(TreeText(tree, child), "Help");
  EXPECT_EQ(TreeView_GetSelection(tree), root) << "the first node is selected";
  EXPECT_EQ(TextOf(FindControl(page, "About")), "About Program");
  EXPECT_EQ(TextOf(FindControl(page, "Needed")), "2,048 KB");
  TreeView_SelectItem(tree, child);
  EXPECT_EQ(TextOf(FindControl(page, "About")), "About Program\\Help");
  TVITEMA item = {};
  item.mask = TVIF_IMAGE;
  item.hItem = child;
  ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.iImage, 0) << "a component not selected shows the empty box";
  SetWizardComponents(nullptr);
}

BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
  if (ClassOf(window) == "#32768" && ::IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

TEST_F(DialogHostTest, ComponentMenuSelectsAFeatureWithItsParent) {
  StoreOfTwo store;
  store.entries[0].selected = false;
  SetWizardComponents(&store);
  Load("4", "features", Page("Features", "Features", R"(  object Tree: TTreeView
    Left = 8
    Top = 8
    Width = 200
    Height = 200
    Tag = 1
    TabOrder = 0
  end
  object Total: TStaticText
    Left = 220
    Top = 8
    Width = 180
    Height = 17
    Tag = 4
    TabOrder = 1
  end
)"));
  HWND page = ShowModeless("4");
  HWND tree = FindControl(page, "Tree");
  TreeView_SelectItem(tree, TreeView_GetChild(tree, TreeView_GetRoot(tree)));
  int menus = 0;
  // The menu's own loop runs the driver: the first item ("will be installed") is chosen.
  Driver driver({{"",
                  [&](HWND) {
                    HWND menu = nullptr;
                    ::EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&menu));
                    if (!menu) return false;
                    ++menus;
                    ::PostMessageA(page, WM_KEYDOWN, VK_DOWN, 0);
                    ::PostMessageA(page, WM_KEYDOWN, VK_RETURN, 0);
                    return true;
                  }}},
                5000);
  ::SendMessageA(tree, WM_KEYUP, VK_APPS, 0);  // the context-menu key
  EXPECT_EQ(menus, 1);
  EXPECT_TRUE(store.entries[1].selected) << "Program\\Help is installed";
  EXPECT_TRUE(store.entries[0].selected) << "and so is Program, its parent";
  SetWizardComponents(nullptr);
}

TEST_F(DialogHostTest, PageControlShowsTheActiveSheetOnly) {
  Load("6", "tabs", Page("Tabs", "Tabs", R"(  object Pages: TPageControl
    Left = 8
    Top = 8
    Width = 400
    Height = 200
    ActivePage = Second
    TabOrder = 0
    object First: TTabSheet
      Caption = 'First'
      object OnFirst: TEdit
        Left = 8
        Top = 8
        Width = 100
        Height = 21
        TabOrder = 0
      end
    end
    object Second: TTabSheet
      Caption = 'Second'
      object OnSecond: TEdit
        Left = 8
        Top = 8
        Width = 100
        Height = 21
        TabOrder = 0
      end
    end
  end
)"));
  HWND page = ShowModeless("6");
  HWND tabs = FindControl(page, "Pages");
  HWND first = FindControl(page, "OnFirst"), second = FindControl(page, "OnSecond");
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), 2);
  EXPECT_FALSE(::IsWindowVisible(first));
  EXPECT_TRUE(::IsWindowVisible(second));
  RECT tabRect, editRect;
  ::GetWindowRect(tabs, &tabRect);
  ::GetWindowRect(second, &editRect);
  EXPECT_GT(editRect.top, tabRect.top + 8) << "a sheet's controls sit below the tabs";
  TabCtrl_SetCurSel(tabs, 0);
  NMHDR change = {tabs, static_cast<UINT_PTR>(::GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
  ::SendMessageA(page, WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
  EXPECT_TRUE(::IsWindowVisible(first));
  EXPECT_FALSE(::IsWindowVisible(second));
}

TEST_F(DialogHostTest, HtmlPageWithARefreshMovesOnAndTakesItsTitle) {
  Write("index.htm",
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=next.htm\"></head>"
        "<body>First <a href=\"next.htm\">next</a></body></html>");
  Write("next.htm", "<html><head><title>Second page</title></head><body>Second</body></html>");
  Load("7", "html", Page("Html", "Html", R"(  object Viewer: THTMLViewer
    Left = 8
    Top = 8
    Width = 400
    Height = 200
    Tag = 1
  end
)"));
  HWND page = ShowModeless("7");
  for (int i = 0; i < 100 && TextOf(page) != "Second page"; ++i) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    ::Sleep(20);
  }
  EXPECT_EQ(TextOf(page), "Second page");
}

TEST_F(DialogHostTest, MemoShowsTheScrollBarItsTextNeeds) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "line $NEWLINE$";
  Variables().Put("NOTES", many);
  Variables().Put("SHORT", "one line");
  const char* memos = R"(  object Long: TMemo
    Left = 8
    Top = 8
    Width = 200
    Height = 60
    Hint = 'NOTES'
    TabOrder = 0
  end
  object Short: TMemo
    Left = 8
    Top = 80
    Width = 200
    Height = 60
    Hint = 'SHORT'
    TabOrder = 1
  end
)";
  Load("8", "memos", Page("Memos", "Memos", memos));
  HWND page = ShowModeless("8");
  EXPECT_TRUE(::GetWindowLongA(FindControl(page, "Long"), GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(::GetWindowLongA(FindControl(page, "Short"), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(DialogHostTest, GlassBandGetsItsSeparator) {
  Load("9", "glass", Page("Glass", "Glass", "  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n  Color = clWhite\n"));
  HWND page = ShowModeless("9");
  HWND separator = FindControl(page, "KuvoSmartShape");
  ASSERT_TRUE(separator);
  RECT r, client;
  ::GetWindowRect(separator, &r);
  ::GetClientRect(page, &client);
  EXPECT_EQ(r.bottom - r.top, 1);
  EXPECT_EQ(r.right - r.left, client.right);
  ShowModeless("9");
  EXPECT_EQ(FindControl(page, "KuvoSmartShape"), separator) << "made once";
}

// A system state of the test's choosing for the life of the object.
class ForcedGlass {
 public:
  explicit ForcedGlass(GlassSystem system) { SetGlassSystemForTesting(system); }
  ~ForcedGlass() { SetGlassSystemForTesting(std::nullopt); }
  ForcedGlass(const ForcedGlass&) = delete;
  ForcedGlass& operator=(const ForcedGlass&) = delete;
};

COLORREF PixelOf(HWND window, int x, int y) {
  ::UpdateWindow(window);
  HDC dc = ::GetDC(window);
  COLORREF color = ::GetPixel(dc, x, y);
  ::ReleaseDC(window, dc);
  return color;
}

// A page with a glass band on top, on systems of every kind. Where themes
// draw the frame without composition, the page fills its band with the
// caption colour and a single-border page takes the themed frame; where no
// themes draw, the white page turns grey.
TEST_F(DialogHostTest, GlassLookFollowsTheSystem) {
  const std::string glassy =
      "  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n  Color = clWhite\n"
      "  OnPaint = FormPaint\n  OnMouseDown = FormMouseDown\n";
  const struct {
    const char* what;
    GlassSystem system;
    bool filled, themedFrame;
    COLORREF below, separator;
  } cases[] = {
      {"themes without composition", {6, true, false, 96}, true, true, RGB(255, 255, 255), RGB(169, 191, 214)},
      {"no themes", {6, false, false, 96}, false, false, ::GetSysColor(COLOR_BTNFACE), RGB(223, 223, 223)},
      {"before Vista", {5, true, false, 96}, false, false, ::GetSysColor(COLOR_BTNFACE), RGB(223, 223, 223)},
  };
  int key = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForcedGlass forced(c.system);
    std::string name = "glass" + std::to_string(key);
    Load(std::to_string(key), name,
         Page(name, "Glass", glassy, "ClientHeight = 300\n  ClientWidth = 420\n  BorderStyle = bsSingle"));
    HWND page = ShowModeless(std::to_string(key++));
    ASSERT_TRUE(page);
    EXPECT_EQ((::GetWindowLongA(page, GWL_STYLE) & WS_THICKFRAME) != 0, c.themedFrame);
    COLORREF band = PixelOf(page, 5, 20);
    if (c.filled)
      EXPECT_TRUE(band == ::GetSysColor(COLOR_GRADIENTACTIVECAPTION) ||
                  band == ::GetSysColor(COLOR_GRADIENTINACTIVECAPTION))
          << std::hex << band;
    else
      EXPECT_EQ(band, c.below) << "no fill";
    EXPECT_EQ(PixelOf(page, 5, 100), c.below);
    EXPECT_EQ(PixelOf(page, 5, 40), c.separator);
    // The band drags the window; the rest of the page does not.
    POINT inBand = {5, 20}, below = {5, 100};
    ::ClientToScreen(page, &inBand);
    ::ClientToScreen(page, &below);
    EXPECT_EQ(::SendMessageA(page, WM_NCHITTEST, 0, MAKELPARAM(inBand.x, inBand.y)), HTCAPTION);
    EXPECT_EQ(::SendMessageA(page, WM_NCHITTEST, 0, MAKELPARAM(below.x, below.y)), HTCLIENT);
    if (c.themedFrame) {
      RECT before, after;
      ::GetWindowRect(page, &before);
      ::SetWindowPos(page, nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ::GetWindowRect(page, &after);
      EXPECT_EQ(after.right - after.left, before.right - before.left) << "the themed frame refuses resizes";
      EXPECT_TRUE(SaveScreenshot(page, "glass-forced"));
    }
  }
}

TEST_F(DialogHostTest, DesignTreeNodesAreShownWithTheirReferencesExpanded) {
  // Items.NodeData as the form library streams it: version 3, two roots, the
  // first with one child.
  auto record = [](const std::string& text, int children) {
    std::string bytes;
    auto le32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    le32(0), le32(0), le32(0xFFFFFFFF), le32(0xFFFFFFFF), le32(0), le32(0), le32(children);
    bytes += '\x01';
    bytes += static_cast<char>(text.size());
    for (char c : text) bytes += c, bytes += '\0';
    std::string sized;
    std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) sized += static_cast<char>(size >> (8 * i) & 0xFF);
    return sized + bytes;
  };
  std::string stream = std::string("\x03\x02\0\0\0", 5) + record("$TITLE$", 1) + record("Help", 0) +
                       record("Tools", 0);
  std::string hex;
  for (unsigned char b : stream) {
    hex += "0123456789ABCDEF"[b >> 4];
    hex += "0123456789ABCDEF"[b & 15];
  }
  Load("13", "tree", Page("Tree", "Tree", "  object Features: TTreeView\n    Left = 8\n    Top = 8\n"
                                          "    Width = 200\n    Height = 150\n    TabOrder = 0\n"
                                          "    Items.NodeData = {" + hex + "}\n  end\n"));
  HWND tree = FindControl(ShowModeless("13"), "Features");
  ASSERT_TRUE(tree);
  std::vector<std::string> texts;
  std::function<void(HTREEITEM, std::string)> walk = [&](HTREEITEM item, std::string prefix) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
      char text[64] = {};
      TVITEMA query = {};
      query.mask = TVIF_TEXT;
      query.hItem = item;
      query.pszText = text;
      query.cchTextMax = sizeof text;
      TreeView_GetItem(tree, &query);
      texts.push_back(prefix + text);
      walk(TreeView_GetChild(tree, item), prefix + text + "\\");
    }
  };
  walk(TreeView_GetRoot(tree), "");
  EXPECT_EQ(texts, (std::vector<std::string>{"Widgets", "Widgets\\Help", "Tools"}));
}

// Byte counts near the 64-bit limit, set and read back through the page's
// rules (a gauge shows its range unscaled).
TEST_F(DialogHostTest, GaugeShowsItsShareOfRangesNearThe64BitLimit) {
  Load("14", "gauge",
       Page("Gauge", "Gauge",
            "  object Meter: TGauge\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 20\n  end\n"
            "  object Share: TStaticText\n    Left = 8\n    Top = 40\n    Width = 200\n    Height = 17\n"
            "    TabOrder = 0\n  end\n"),
       "IF (Meter.Tag = 0)  THEN  Meter.MaxValue := 9223372036854775807;\r\n"
       "IF (Meter.Tag = 0)  THEN  Meter.Progress := 4611686018427387904;\r\n"
       "IF (Meter.Tag = 0)  THEN  Share.Caption := Meter.PercentDone;\r\n");
  HWND page = ShowModeless("14");
  EXPECT_EQ(TextOf(FindControl(page, "Share")), "50");
}

TEST_F(DialogHostTest, FolderControlsShowTheExistingTarget) {
  Variables().Put("TARGETDIR", "C:\\windows\\system32\\no such folder\\");
  Load("10", "folders", Page("Folders", "Folders", R"(  object Dirs: TDirectoryListBox
    Left = 8
    Top = 8
    Width = 200
    Height = 150
    Tag = 1
    TabOrder = 0
  end
  object Drive: TDriveComboBox
    Left = 220
    Top = 8
    Width = 150
    Height = 21
    Tag = 1
    TabOrder = 1
  end
)"));
  HWND page = ShowModeless("10");
  HWND dirs = FindControl(page, "Dirs");
  LRESULT selected = ::SendMessageA(dirs, LB_GETCURSEL, 0, 0);
  char line[MAX_PATH] = {};
  ::SendMessageA(dirs, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(line));
  std::string shown = line;
  EXPECT_EQ(ToLower(shown.substr(shown.find_first_not_of(' '))), "system32");
  char drive[64] = {};
  HWND combo = FindControl(page, "Drive");
  ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)),
                 reinterpret_cast<LPARAM>(drive));
  EXPECT_EQ(std::string(drive).substr(0, 2), "c:");
}

const char* kProgressControls = R"(  object Bar: TProgressBar
    Left = 8
    Top = 40
    Width = 300
    Height = 17
    Tag = 1
  end
  object Status: TStaticText
    Left = 8
    Top = 8
    Width = 300
    Height = 17
    Tag = 1
    TabOrder = 0
  end
)";

void PumpFor(DWORD ms) {
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < ms) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    ::Sleep(10);
  }
}

TEST_F(DialogHostTest, TrackBarFollowsItsVariable) {
  Variables().Put("LEVEL", "7");
  Load("12", "track", Page("Track", "Track", R"(  object Level: TTrackBar
    Left = 8
    Top = 8
    Width = 200
    Height = 30
    Hint = 'LEVEL'
    Max = 20
    TabOrder = 0
  end
)"));
  HWND page = ShowModeless("12");
  HWND track = FindControl(page, "Level");
  EXPECT_EQ(::SendMessageA(track, TBM_GETPOS, 0, 0), 7);
  ::SendMessageA(track, TBM_SETPOS, TRUE, 12);
  ::SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 12), reinterpret_cast<LPARAM>(track));
  EXPECT_EQ(Variables().Get("LEVEL"), "12");
}

TEST_F(DialogHostTest, ProgressPageShowsTheScriptsProgress) {
  Load("11", "progress", Page("Progress", "Progress", kProgressControls));
  HWND page = ShowModeless("11");
  Port().SetDialogWindow(reinterpret_cast<std::uintptr_t>(page));
  EXPECT_TRUE(WizardProgressShown());
  WizardRefreshProgress("Copying files", 40);
  EXPECT_EQ(::SendMessageA(FindControl(page, "Bar"), PBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(TextOf(FindControl(page, "Status")), "Copying files");
  EXPECT_EQ(Variables().Get("KUVO_thProgress"), "40");
}

// An installer that publishes its progress and finishes as the installer
// thread does, once the test lets it.
class FakeInstaller : public TWorkerThread {
 public:
  FakeInstaller() : TWorkerThread(Watchdog::spoolTimer), go_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  void LetFinish() { ::SetEvent(go_.get()); }
  std::atomic<int> starts{0};

 protected:
  void Execute() override {
    ++starts;
    ReportProgress("Installing", 0, 200, 150);
    ::WaitForSingleObject(go_.get(), 20000);
    OnGuiThread([] { Variables().SetVariable("KUVO_thFinished", "TRUE", "Test"); });
  }

 private:
  win32::UniqueHandle go_;
};

TEST_F(DialogHostTest, InstallerProgressModeStartsTheInstallerFromTheTimerAndWaitsForIt) {
  Load("11", "progress", Page("Progress", "Progress", kProgressControls));
  auto installer = std::make_shared<FakeInstaller>();
  try {
    RunInstallerProgress(installer);
    ADD_FAILURE() << "an installer run without a progress page";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "A progress dialog must be displayed before changes are applied");
  }
  EXPECT_EQ(installer->starts, 0);
  HWND page = ShowModeless("11");
  HWND bar = FindControl(page, "Bar");
  bool shown = false;
  Driver driver({{"progress.dfm", [&](HWND) {
                    // The page's timer started the installer and shows its progress.
                    if (::SendMessageA(bar, PBM_GETPOS, 0, 0) != 150) return false;
                    shown = ::SendMessageA(bar, PBM_GETRANGE, FALSE, 0) == 200 &&
                            TextOf(FindControl(page, "Status")) == "Installing" &&
                            InstallerMessageOwner() == reinterpret_cast<std::uintptr_t>(page);
                    installer->LetFinish();
                    return true;
                  }}},
                20000);
  RunInstallerProgress(installer);
  EXPECT_FALSE(driver.TimedOut());
  EXPECT_TRUE(shown);
  EXPECT_EQ(installer->starts, 1);
  EXPECT_EQ(Variables().Get("KUVO_thFinished"), "TRUE");
  LeaveInstallerProgressMode();
  PumpFor(1200);
  Variables().Put("KUVO_thProgress", "10");
  PumpFor(1200);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), 150) << "after leaving, the page's timer has stopped";
}

TEST_F(DialogHostTest, SilentInstallerRunWaitsForTheInstaller) {
  session_.silent = true;
  Load("11", "progress", Page("Progress", "Progress", kProgressControls));
  auto installer = std::make_shared<FakeInstaller>();
  EXPECT_THROW(RunInstallerProgress(installer), ScriptError) << "no page named yet";
  Port().Show("11", false);  // a silent Display Dialog shows nothing but names its page
  installer->LetFinish();
  RunInstallerProgress(installer);
  EXPECT_TRUE(installer->Finished()) << "the run returns once the installer has finished";
  EXPECT_EQ(Variables().Get("KUVO_thFinished"), "TRUE");
  EXPECT_EQ(installer->starts, 1);
}

// The wizard loop of a script, run by the interpreter with this dialog system.
void Note(Interpreter& in) {
  in.Vars().SetVariable("SEEN", in.Vars().Get("SEEN") + in.Vars().Expand(in.Param(1)) + ";", "Test");
}

struct WizardServices : RunServices {
  bool WizardFetch(Interpreter& in) override { return ui::WizardFetch(in); }
  void FinalCleanup() override {}
};

TEST_F(DialogHostTest, WizardLoopWalksPagesAndKeepsWhatWasTyped) {
  Load("1", "welcome", Page("Welcome", "Welcome", ""));
  Load("2", "folder", Page("Folder", "Folder", kFolderControls));
  Load("3", "ready", Page("Ready", "Ready to install $TITLE$", ""));
  qm::testing::TestScript source;
  auto dialog = [](const char* name) {
    return qm::testing::TestCommand{"Display Dialog", {name, "WIZARD", "TRUE", "", "", ""}};
  };
  source.commands = {{"Wizard Loop", {}}, dialog("welcome"), dialog("folder"),
                     dialog("ready"),     {"End", {}},       {"Note", {"$WIZARD$|$TARGETDIR$|$SERIAL$"}}};
  CompiledScript script = ParseScript(source.Text());
  CommandTable table = MakeBaseCommandTable();
  RegisterDialogCommands(table);
  table.Add("Note", Note);
  EngineHost host;
  WizardServices services;
  std::string seenOnReturn;
  Driver driver({
      {"welcome.dfm", [](HWND page) { return Click(page, "NextButton"); }},
      {"folder.dfm",
       [](HWND page) {
         Type(page, "FolderEdit", "D:\\Tools\\Widgets");
         Type(page, "Serial", "77");
         return Click(page, "NextButton");
       }},
      {"ready.dfm", [](HWND page) { return Click(page, "BackButton"); }},
      {"folder.dfm",
       [&](HWND page) {
         seenOnReturn = TextOf(FindControl(page, "FolderEdit")) + "|" + TextOf(FindControl(page, "Serial"));
         return Click(page, "NextButton");
       }},
      {"ready.dfm",
       [](HWND page) {
         EXPECT_EQ(TextOf(page), "Ready to install Demo - Quillmere Wizard");
         return Click(page, "NextButton");
       }},
  });
  Interpreter interpreter(script, Variables(), session_, host, services, std::move(table));
  interpreter.Run();
  EXPECT_FALSE(driver.TimedOut());
  EXPECT_EQ(driver.Done(), 5u);
  EXPECT_EQ(seenOnReturn, "D:\\Tools\\Widgets|77") << "Back shows what the user typed";
  EXPECT_EQ(Variables().Get("SEEN"), "NEXT|D:\\Tools\\Widgets|77;");
}

}  // namespace
}  // namespace qm::ui
