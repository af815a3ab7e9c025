// The destination page's browse button under Wine: it opens the shell's
// folder browser owned by the page; cancelling it leaves the folder as it
// was, and a folder chosen in it becomes the new destination with the part
// of the old one that does not exist yet.
#include <windows.h>
#include <shlobj.h>

#include "page_fixture.h"
#include "script/variables.h"
#include "ui_robot.h"
#include "wizard_driver.h"

namespace qm::ui {
namespace {

using namespace qm::ui::testing;

const char* kDestination = R"(  object FolderEdit: TEdit
    Left = 8
    Top = 40
    Width = 300
    Height = 21
    Hint = 'TARGETDIR'
    Tag = 2
    TabOrder = 0
  end
  object BrowseButton: TButton
    Left = 320
    Top = 38
    Width = 75
    Height = 25
    Caption = 'B&rowse...'
    Tag = 4
    TabOrder = 1
  end
)";

// The folder browser: a dialog of this process owned by the page.
std::function<bool(HWND)> BrowserOf(HWND page) {
  return [page](HWND window) { return IsMessageBox()(window) && ::GetWindow(window, GW_OWNER) == page; };
}

using FolderBrowserTest = PageFixture;

TEST_F(FolderBrowserTest, CancellingTheBrowserKeepsTheFolderAndChoosingOneTakesIt) {
  const std::string target = "C:\\Program Files\\Acme\\Widgets\\";
  Variables().Put("TARGETDIR", target);
  Load("5", "destination", PageDesign("Destination", kDestination));
  HWND page = Show("5");
  ASSERT_TRUE(page);
  HWND edit = FindControl(page, "FolderEdit");
  ASSERT_EQ(TextOf(edit), target);

  bool owned = false;
  {
    Robot robot({{BrowserOf(page), [&](HWND browser) {
                    owned = !::IsWindowEnabled(page);
                    Press(browser, IDCANCEL);
                  }}});
    ::SendMessageA(FindControl(page, "BrowseButton"), BM_CLICK, 0, 0);
    robot.Join();
    EXPECT_FALSE(robot.TimedOut()) << "the browse button opened the folder browser";
  }
  EXPECT_TRUE(owned) << "the browser is modal to the page";
  EXPECT_TRUE(::IsWindowEnabled(page));
  EXPECT_EQ(TextOf(edit), target);
  EXPECT_EQ(Variables().Get("TARGETDIR"), target);

  // A folder chosen in the browser, selected through the message its owner
  // uses to preselect one, then confirmed with OK.
  char windows[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, sizeof windows);
  {
    Robot robot({{BrowserOf(page), [&](HWND browser) {
                    ::SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(windows));
                    Press(browser, IDOK);
                  }}});
    ::SendMessageA(FindControl(page, "BrowseButton"), BM_CLICK, 0, 0);
    robot.Join();
    EXPECT_FALSE(robot.TimedOut());
  }
  std::string chosen = std::string(windows) + "\\Acme\\Widgets\\";
  EXPECT_EQ(ToLower(TextOf(edit)), ToLower(chosen)) << "the chosen folder keeps the part still to be made";
  EXPECT_EQ(ToLower(Variables().Get("TARGETDIR")), ToLower(chosen));
}

}  // namespace
}  // namespace qm::ui
