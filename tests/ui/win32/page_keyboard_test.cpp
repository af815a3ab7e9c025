// A page used with the keyboard alone, under Wine: the keys reach the page
// through the engine's own message loops (the modal wait of a page, and the
// pump that gives keys to the page on screen first), posted to whichever
// control has the focus, as the keyboard delivers them.
#include <windows.h>

#include "page_fixture.h"
#include "script/variables.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/wizard/dialog_port.h"
#include "wizard_buttons.h"
#include "wizard_driver.h"

namespace qm::ui {
namespace {

using namespace qm::ui::testing;

const char* kControls = R"(  object LicenseMemo: TMemo
    Left = 8
    Top = 8
    Width = 400
    Height = 60
    ReadOnly = True
    ScrollBars = ssVertical
    Tag = 2
    TabOrder = 0
  end
  object AcceptBox: TRzCheckBox
    Left = 8
    Top = 76
    Width = 300
    Height = 17
    Caption = 'I &accept the licence'
    Hint = 'LICENSE'
    TabOrder = 1
  end
  object TypeBox: TGroupBox
    Left = 8
    Top = 100
    Width = 200
    Height = 70
    Caption = 'Setup &type'
    TabOrder = 2
    object TypicalRadio: TRzRadioButton
      Left = 8
      Top = 20
      Width = 150
      Height = 17
      Caption = 'T&ypical'
      Hint = 'TYPICAL'
      TabOrder = 0
    end
    object CustomRadio: TRzRadioButton
      Left = 8
      Top = 44
      Width = 150
      Height = 17
      Caption = 'C&ustom'
      Hint = 'CUSTOM'
      TabOrder = 1
    end
  end
  object FolderLabel: TLabel
    Left = 220
    Top = 100
    Width = 180
    Height = 13
    Caption = '&Destination folder:'
    FocusControl = FolderEdit
  end
  object FolderEdit: TEdit
    Left = 220
    Top = 118
    Width = 180
    Height = 21
    Hint = 'TARGETDIR'
    TabOrder = 3
  end
)";

// Runs what is queued, the keys going to the page on screen first, as the
// engine's loops do while a page is shown without waiting.
void RunQueued() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (HandleDialogKeys(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// What a key does: posted to the focused control, Shift held when asked.
enum class Press { Key, ShiftKey, Alt };

void Post(Press how, WPARAM key) {
  HWND target = ::GetFocus();
  if (how == Press::Alt) {
    ::PostMessageA(target, WM_SYSCHAR, key, 1 << 29);
    return;
  }
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  state[VK_SHIFT] = how == Press::ShiftKey ? 0x80 : 0;
  ::SetKeyboardState(state);
  ::PostMessageA(target, WM_KEYDOWN, key, 1);
  ::PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

void Type(Press how, WPARAM key) {
  Post(how, key);
  RunQueued();
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  state[VK_SHIFT] = 0;
  ::SetKeyboardState(state);
}

// The design Name of the focused control (a combo box's edit counts as the box).
std::string Focused() {
  for (HWND at = ::GetFocus(); at; at = ::GetParent(at)) {
    std::string name = AtomProperty(at, "Quillmere.Name");
    if (!name.empty()) return name;
  }
  return "(none)";
}

bool Checked(HWND page, const std::string& name) {
  return ::SendMessageA(FindControl(page, name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

LONG ButtonType(HWND page, const std::string& name) {
  return ::GetWindowLongA(FindControl(page, name), GWL_STYLE) & BS_TYPEMASK;
}

class PageKeyboardTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    Variables().Put("TYPICAL", "TRUE");
    Variables().Put("CUSTOM", "FALSE");
    Variables().Put("LICENSE", "FALSE");
    Variables().Put("TARGETDIR", "C:\\Apps\\Widgets\\");
    Write("license.txt", "The terms.\r\nMore terms.\r\n");
    Load("1", "keys", PageDesign("Keys", std::string(kControls) + kWizardButtons));
  }
};

TEST_F(PageKeyboardTest, TabAndShiftTabVisitEveryControlInTabOrder) {
  HWND page = Show("1");
  ASSERT_TRUE(page);
  EXPECT_EQ(Focused(), "LicenseMemo") << "a page starts at its first control";
  const struct {
    Press how;
    WPARAM key;
    const char* focused;
  } steps[] = {
      {Press::Key, VK_TAB, "AcceptBox"},  // out of the multi-line licence text
      {Press::Key, VK_TAB, "TypicalRadio"},  // a radio group is one stop: its checked button
      {Press::Key, VK_TAB, "FolderEdit"},
      {Press::Key, VK_TAB, "BackButton"},
      {Press::Key, VK_TAB, "NextButton"},
      {Press::Key, VK_TAB, "CancelButton"},
      {Press::Key, VK_TAB, "LicenseMemo"},  // round again
      {Press::ShiftKey, VK_TAB, "CancelButton"},
      {Press::ShiftKey, VK_TAB, "NextButton"},
      {Press::ShiftKey, VK_TAB, "BackButton"},
      {Press::ShiftKey, VK_TAB, "FolderEdit"},
      {Press::ShiftKey, VK_TAB, "TypicalRadio"},
      {Press::ShiftKey, VK_TAB, "AcceptBox"},
      {Press::ShiftKey, VK_TAB, "LicenseMemo"},
  };
  int n = 0;
  for (const auto& s : steps) {
    Type(s.how, s.key);
    EXPECT_EQ(Focused(), s.focused) << "step " << ++n;
  }
  // A control's own request to move on, as a multi-line edit sends it.
  ::SendMessageA(page, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(Focused(), "AcceptBox");
  ::SendMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(FindControl(page, "FolderEdit")), TRUE);
  EXPECT_EQ(Focused(), "FolderEdit");
  DWORD start = 0, end = 0;
  ::SendMessageA(FindControl(page, "FolderEdit"), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(end - start, std::string("C:\\Apps\\Widgets\\").size()) << "an edit reached by the keyboard selects its text";
}

TEST_F(PageKeyboardTest, ArrowsChooseWithinTheRadioGroupAndLettersReachTheirControls) {
  HWND page = Show("1");
  Type(Press::Key, VK_TAB);
  Type(Press::Key, VK_TAB);
  ASSERT_EQ(Focused(), "TypicalRadio");
  Type(Press::Key, VK_DOWN);
  EXPECT_EQ(Focused(), "CustomRadio");
  EXPECT_TRUE(Checked(page, "CustomRadio"));
  EXPECT_FALSE(Checked(page, "TypicalRadio"));
  EXPECT_EQ(Variables().Get("CUSTOM"), "TRUE");
  EXPECT_EQ(Variables().Get("TYPICAL"), "FALSE");
  Type(Press::Key, VK_DOWN);
  EXPECT_EQ(Focused(), "TypicalRadio") << "the group wraps";
  Type(Press::Key, VK_UP);
  EXPECT_EQ(Focused(), "CustomRadio");
  Type(Press::Key, VK_TAB);
  Type(Press::ShiftKey, VK_TAB);
  EXPECT_EQ(Focused(), "CustomRadio") << "the group is entered at its checked button";

  const struct {
    char letter;
    const char* focused;
  } letters[] = {
      {'a', "AcceptBox"},   // ticks the box too
      {'d', "FolderEdit"},  // a label hands on to its FocusControl
      {'y', "TypicalRadio"},
      {'T', "TypicalRadio"},  // a group box: its first stop, the checked button
  };
  for (const auto& l : letters) {
    Type(Press::Alt, static_cast<WPARAM>(l.letter));
    EXPECT_EQ(Focused(), l.focused) << "Alt+" << l.letter;
  }
  EXPECT_EQ(Variables().Get("LICENSE"), "TRUE");
  EXPECT_TRUE(Checked(page, "TypicalRadio"));
  // A letter alone works where the focused control takes no characters.
  Type(Press::Key, VK_TAB);
  Type(Press::Key, VK_TAB);
  ASSERT_EQ(Focused(), "BackButton");
  ::PostMessageA(::GetFocus(), WM_CHAR, 'a', 1);
  RunQueued();
  EXPECT_EQ(Variables().Get("LICENSE"), "FALSE");
}

TEST_F(PageKeyboardTest, TheFocusedButtonIsTheDefaultOneAndActivationKeepsTheFocus) {
  HWND page = Show("1");
  EXPECT_EQ(ButtonType(page, "NextButton"), BS_DEFPUSHBUTTON);
  for (int i = 0; i < 4; ++i) Type(Press::Key, VK_TAB);
  ASSERT_EQ(Focused(), "BackButton");
  EXPECT_EQ(ButtonType(page, "BackButton"), BS_DEFPUSHBUTTON);
  EXPECT_EQ(ButtonType(page, "NextButton"), BS_PUSHBUTTON);
  Type(Press::ShiftKey, VK_TAB);
  EXPECT_EQ(ButtonType(page, "NextButton"), BS_DEFPUSHBUTTON) << "away from the buttons, the default is back";
  EXPECT_EQ(ButtonType(page, "BackButton"), BS_PUSHBUTTON);

  ::SendMessageA(page, WM_ACTIVATE, WA_INACTIVE, 0);
  ::SetFocus(page);
  EXPECT_EQ(Focused(), "FolderEdit") << "the page gives the focus back where it was";
}

// A page change shows the new page, hides the last one and shows the new one
// once more; keys typed in between must not be undone by the second show.
TEST_F(PageKeyboardTest, ShowingAPageThatIsOnScreenKeepsItsFocus) {
  HWND page = Show("1");
  Type(Press::Key, VK_TAB);
  ASSERT_EQ(Focused(), "AcceptBox");
  EXPECT_EQ(reinterpret_cast<HWND>(Port().Show("1", false).window), page);
  EXPECT_EQ(Focused(), "AcceptBox");
}

// Keys that end a page shown modally, from where the focus is.
TEST_F(PageKeyboardTest, EnterEscAndLettersEndThePage) {
  const struct {
    const char* what;
    std::vector<std::pair<Press, WPARAM>> keys;
    int answer;  // for the cancel question
    int result;
  } cases[] = {
      {"Enter in the read-only licence text", {{Press::Key, VK_RETURN}}, 0, 6},
      {"Enter on a check box", {{Press::Key, VK_TAB}, {Press::Key, VK_RETURN}}, 0, 6},
      {"Enter in an edit", {{Press::Alt, 'd'}, {Press::Key, VK_RETURN}}, 0, 6},
      {"Enter on the focused Back button", {{Press::ShiftKey, VK_TAB}, {Press::ShiftKey, VK_TAB},
                                            {Press::ShiftKey, VK_TAB}, {Press::Key, VK_RETURN}}, 0, 7},
      {"Alt+B", {{Press::Alt, 'b'}}, 0, 7},
      {"Alt+N", {{Press::Alt, 'N'}}, 0, 6},
      // Last: a cancel disables the cancel button.
      {"Esc in the licence text", {{Press::Key, VK_ESCAPE}}, IDYES, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Port().Bind("1");
    std::vector<Step> steps;
    for (const auto& [how, key] : c.keys)
      steps.push_back({"keys.dfm", [how, key](HWND page) {
                         if (::GetFocus() != page && !::IsChild(page, ::GetFocus())) return false;
                         Post(how, key);
                         return true;
                       }});
    if (c.answer) steps.push_back({"", [&](HWND) { return AnswerMessageBox(nullptr, c.answer); }});
    Driver driver(steps);
    DialogPort::Shown shown = Port().Show("1", true);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(shown.result, c.result);
    Port().Release("1");
    // The next case starts on a page shown afresh.
    ::ShowWindow(FindPage("keys.dfm"), SW_HIDE);
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
  }
}

}  // namespace
}  // namespace qm::ui
