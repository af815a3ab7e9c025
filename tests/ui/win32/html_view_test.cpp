// The HTML view of a shown page under Wine: links clicked with the mouse run
// local programs (quoted, so blanks in their paths stay in the path) and
// nothing else, follow pages, and a page's meta refresh moves on only to a
// page inside the support folder.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "page_fixture.h"
#include "script/text.h"
#include "wizard_driver.h"

namespace qm::ui {
namespace {

using namespace qm::ui::testing;

const char* kViewer = R"(  object Viewer: THTMLViewer
    Left = 8
    Top = 8
    Width = 400
    Height = 200
    Tag = 1
  end
)";

// A page whose first word is a link: it sits at the view's top-left margin.
std::string LinkPage(const std::string& href) {
  return "<html><body><a href=\"" + href + "\">Run the tool</a> and nothing else.</body></html>";
}

// Presses and releases the left mouse button over the view's first word, as
// a user's click arrives: through the system's input queue to the window
// under the cursor.
void ClickFirstWord(HWND page) {
  HWND view = FindControl(page, "Viewer");
  ASSERT_TRUE(view);
  POINT p{12, 12};
  ::ClientToScreen(view, &p);
  ::SetCursorPos(p.x, p.y);
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(::SendInput(2, inputs, sizeof(INPUT)), 2u);
  PumpFor(150);
}

// The markers the link target left in a folder tree.
std::set<std::string> Markers(const std::string& folder) {
  std::set<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->path().extension() == ".ran") found.insert(it->path().string());
  return found;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HtmlViewTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    Load("7", "html", PageDesign("Html", kViewer));
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    // A second folder, outside the support folder and without blanks, for
    // links and refreshes that name absolute paths.
    outside_ = std::string(temp) + "qm-outside-" + std::to_string(::GetCurrentProcessId()) + "\\";
    std::filesystem::create_directories(outside_);
  }
  void TearDown() override {
    PageFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(outside_, ignored);
  }

  void InstallProgram(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(QM_LINK_TARGET, path, std::filesystem::copy_options::overwrite_existing);
  }

  std::string outside_;
};

TEST_F(HtmlViewTest, ProgramLinksRunLocalProgramsThatExistAndNothingElse) {
  ASSERT_NE(Support().find(' '), std::string::npos);
  InstallProgram(Support() + "run.exe");
  InstallProgram(Support() + "tools\\run.exe");
  InstallProgram(outside_ + "run.exe");
  std::string outsideUrl = "file:///" + ReplaceAll(outside_, "\\", "/") + "run.exe";
  const struct {
    const char* what;
    std::string href;
    std::string marker;     // empty: the click runs nothing
    std::string arguments;  // what the program was given
  } cases[] = {
      // What runs nothing comes first: a program started by mistake would
      // have left its marker by the time the last expected one appears.
      {"a program that is not there", "absent.exe never1", "", ""},
      {"a scheme that is no web link", "x-run:run.exe never2", "", ""},
      {"a program named only in the parameters", "readme.txt run.exe never3", "", ""},
      {"a program beside the page, in a folder with blanks", "run.exe first", Support() + "first.ran", "first"},
      {"parameters after a question mark", "tools/run.exe?second", Support() + "tools\\second.ran", "second"},
      {"several parameters", "run.exe third --quiet", Support() + "third.ran", "third|--quiet"},
      {"a file URL", outsideUrl + " fourth", outside_ + "fourth.ran", "fourth"},
  };
  for (const auto& c : cases) {
    Write("index.htm", LinkPage(c.href));
    HWND page = Show("7");
    ASSERT_TRUE(page) << c.what;
    ClickFirstWord(page);
  }
  std::set<std::string> expected;
  for (const auto& c : cases)
    if (!c.marker.empty()) expected.insert(c.marker);
  auto all = [&] {
    std::set<std::string> found = Markers(Support());
    found.merge(Markers(outside_));
    return found;
  };
  EXPECT_TRUE(PumpUntil(20000, [&] {
    std::set<std::string> found = all();
    return std::includes(found.begin(), found.end(), expected.begin(), expected.end());
  }));
  PumpFor(1000);
  EXPECT_EQ(all(), expected);
  for (const auto& c : cases) {
    if (!c.marker.empty()) {
      EXPECT_EQ(ReadFile(c.marker), c.arguments) << c.what;
    }
  }
}

TEST_F(HtmlViewTest, ALinkToAPageOpensItInTheView) {
  InstallProgram(Support() + "run.exe");
  Write("index.htm", LinkPage("more/next.htm"));
  Write("more\\next.htm", LinkPage("../run.exe followed"));
  HWND page = Show("7");
  ClickFirstWord(page);
  ClickFirstWord(page);
  EXPECT_TRUE(PumpUntil(20000, [&] { return std::filesystem::exists(Support() + "followed.ran"); }))
      << "the second click hit the link of the page the first one opened";
}

TEST_F(HtmlViewTest, MetaRefreshMovesOnlyToPagesInsideTheSupportFolder) {
  auto refreshTo = [](const std::string& url) {
    return "<html><head><title>Start</title><meta http-equiv=\"refresh\" content=\"0; url=" + url +
           "\"></head><body>Wait</body></html>";
  };
  const std::string titled = "<html><head><title>Moved</title></head><body>Moved</body></html>";
  std::string outsideName = "qm-outside-" + std::to_string(::GetCurrentProcessId());
  std::ofstream(outside_ + "away.htm", std::ios::binary) << titled;
  Write("inside\\next.htm", titled);
  const struct {
    const char* what;
    std::string url;
    bool moves;
  } cases[] = {
      {"a parent folder", "../" + outsideName + "/away.htm", false},
      {"escaped parent folders", "inside/%2E%2E/%2e%2e/" + outsideName + "/away.htm", false},
      {"an absolute file URL", "file:///" + ReplaceAll(outside_, "\\", "/") + "away.htm", false},
      {"an absolute path", outside_ + "away.htm", false},
      // Last: a refresh that moved is what the view shows when bound again.
      {"a page inside", "inside/next.htm", true},
  };
  for (const auto& c : cases) {
    Write("index.htm", refreshTo(c.url));
    HWND page = Show("7");
    ASSERT_TRUE(page) << c.what;
    bool moved = PumpUntil(c.moves ? 10000 : 1500, [&] { return TextOf(page) == "Moved"; });
    EXPECT_EQ(moved, c.moves) << c.what;
  }
}

}  // namespace
}  // namespace qm::ui
