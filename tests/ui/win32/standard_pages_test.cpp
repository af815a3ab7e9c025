// The standard wizard pages under Wine, shown with a product title of 60
// characters, in the designed font (Tahoma) and in the font a system without
// Tahoma falls back to: every text a page shows must fit its control, wrapped
// where the control wraps. Each page is kept as a screenshot both ways. CTest
// runs the test again at 144 and 192 DPI (at_dpi.sh): the setup is DPI-aware
// and lays its pages out for the screen, so they must fit there as well; those
// pictures carry the DPI in their names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/dialog_system.h"
#include "screenshot.h"
#include "script/session.h"
#include "script/variables.h"
#include "ui/forms/form_reader.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/wizard/dialog_port.h"
#include "win32/screen_dpi.h"
#include "wizard_driver.h"

namespace qm::ui {
namespace {

using namespace qm::ui::testing;

constexpr const char kLongTitle[] = "Halvorsen Mapping Workbench Professional Edition with AddOns";
static_assert(sizeof kLongTitle - 1 == 60);

const char* const kPages[] = {"welcome",    "license", "readme",   "destination", "setuptype",
                              "components", "ready",   "progress", "finish",      "maintenance"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What is wrong with how a control shows its text, or nothing when it fits.
std::string Misfit(HWND control, const forms::Object& design) {
  char text[2048] = {};
  ::GetWindowTextA(control, text, sizeof text);
  if (!text[0] || !::IsWindowVisible(control)) return {};
  std::string cls = ClassOf(control);
  LONG style = ::GetWindowLongA(control, GWL_STYLE);
  RECT client;
  ::GetClientRect(control, &client);
  int width = client.right, height = client.bottom;
  bool wrap = false;
  if (EqualsNoCase(cls, "Button")) {
    LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) return {};  // its caption sits on the frame, its width is the page's
    wrap = (style & BS_MULTILINE) != 0;
    // Check boxes and radio buttons put their box before the text; push
    // buttons keep a margin inside their edge.
    width -= type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? 8 : 18;
  } else if (EqualsNoCase(cls, "Static")) {
    wrap = (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP && !(style & SS_CENTERIMAGE);
  } else if (design.class_name == "TLabel" || design.class_name == "TGlowLabel") {
    wrap = design.get_bool("WordWrap", false);
  } else {
    return {};
  }
  HDC dc = ::GetDC(control);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT needed = {0, 0, width, 0};
  ::DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  std::ostringstream why;
  if (needed.right > width) why << "needs " << needed.right << " px of width, has " << width;
  if (needed.bottom > height) why << "needs " << needed.bottom << " px of height, has " << height;
  return why.str();
}

class StandardPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    support_ = std::string(temp) + "qm-standard-" + std::to_string(::GetCurrentProcessId()) + "\\";
    std::filesystem::create_directories(support_);
    Variables().Clear();
    Variables().Put("TITLE", kLongTitle);
    Variables().Put("TARGETDIR", std::string("C:\\Program Files\\") + kLongTitle + "\\");
    Variables().Put("PROGRESSTEXT", "Copying files");
    std::ofstream(support_ + "license.txt") << "The licence terms.\r\n";
    std::ofstream(support_ + "readme.txt") << "Read me first.\r\n";
    dialogs_ = CreateWizardDialogs(session_);
    dialogs_->Initialise(support_);
  }

  void TearDown() override {
    ReleaseWizardDialogs();
    dialogs_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(support_, ignored);
  }

  // Shows every standard page in the font given for Tahoma and returns what
  // does not fit, one line per control.
  std::string CheckPages(const std::string& font, const std::string& shotSuffix) {
    std::string misfits;
    int key = 0;
    for (const char* name : kPages) {
      std::string design = Replaced(ReadFile(std::string(QM_STANDARD_DIALOGS) + "/" + name + ".dfm"),
                                    "'Tahoma'", "'" + font + "'");
      std::ofstream(support_ + name + ".dfm", std::ios::binary) << design;
      std::ofstream(support_ + name + ".dfm.zyrf", std::ios::binary)
          << ReadFile(std::string(QM_STANDARD_DIALOGS) + "/" + name + ".dfm.zyrf");
      std::string id = std::to_string(key++);
      dialogs_->Preload(id, support_ + name + ".dfm");
      CurrentDialogPort()->Bind(id);
      HWND page = reinterpret_cast<HWND>(CurrentDialogPort()->Show(id, false).window);
      if (!page) {
        misfits += std::string(name) + ": not shown\n";
        continue;
      }
      forms::Object root = forms::read_form(design);
      root.walk([&](const forms::Object& object, int depth) {
        if (depth == 0) return;
        HWND control = FindControl(page, object.name);
        if (!control) return;
        std::string why = Misfit(control, object);
        if (!why.empty()) misfits += std::string(name) + "." + object.name + ": " + why + "\n";
      });
      int dpi = win32::ScreenDpi();
      SaveScreenshot(page, std::string("long-title-") + name + shotSuffix + (dpi == 96 ? "" : "-" + std::to_string(dpi) + "dpi"));
      CurrentDialogPort()->HideCurrent();
      CurrentDialogPort()->Release(id);
    }
    return misfits;
  }

  Session session_;
  std::string support_;
  std::unique_ptr<DialogSystem> dialogs_;
};

// The engine's manifest (which this test carries as setup.exe does) declares
// the setup DPI-aware, so that Windows does not stretch its windows as a bitmap.
// Wine treats every program as DPI-aware whatever its manifest says, so the
// manifest itself is what can be checked here.
TEST_F(StandardPagesTest, CarriesAManifestThatDeclaresDpiAwareness) {
  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  std::string manifest(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(nullptr, found));
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">system</dpiAwareness>"), std::string::npos) << manifest;
}

// A run at another DPI really is at it.
TEST_F(StandardPagesTest, RunsAtTheDpiItWasStartedFor) {
  const char* expected = std::getenv("QM_EXPECT_DPI");
  EXPECT_EQ(win32::ScreenDpi(), expected ? std::atoi(expected) : 96);
}

TEST_F(StandardPagesTest, TextsFitALongTitleInTahoma) { EXPECT_EQ(CheckPages("Tahoma", ""), ""); }

// A name no system has: the page gets the font the system falls back to, as
// it does for Tahoma where Tahoma is not installed.
TEST_F(StandardPagesTest, TextsFitALongTitleWithoutTahoma) {
  EXPECT_EQ(CheckPages("Quillmere Missing Face", "-without-tahoma"), "");
}

}  // namespace
}  // namespace qm::ui
