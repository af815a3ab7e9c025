#include "ui/handlers/html_links.h"

#include <gtest/gtest.h>

#include "page_test_support.h"

namespace qm::ui {
namespace {

using testing::AddControl;
using testing::Fixture;
using testing::MakePage;

TEST(HtmlLinks, Classification) {
  const struct {
    const char* url;
    HotSpotAction::Kind kind;
    const char* target;
    const char* parameters;
  } cases[] = {
      {"setup.exe /quiet now", HotSpotAction::StartProgram, "setup.exe", "/quiet now"},
      {"tools\\run.EXE?x=1", HotSpotAction::StartProgram, "tools\\run.EXE", "x=1"},
      {"C:\\media\\chime.wav", HotSpotAction::PlaySound, "C:\\media\\chime.wav", ""},
      {"file:///C:/apps/a.exe", HotSpotAction::StartProgram, "file:///C:/apps/a.exe", ""},
      {"page2.htm", HotSpotAction::Viewer, "page2.htm", ""},
      {"http://example.com/", HotSpotAction::OpenInShell, "http://example.com/", ""},
      {"HTTPS://example.com/a.exe", HotSpotAction::OpenInShell, "HTTPS://example.com/a.exe", ""},
      {"mailto:help@example.com", HotSpotAction::OpenInShell, "mailto:help@example.com", ""},
      // A scheme only counts at the start of the link.
      {"javascript:open('http://x')", HotSpotAction::Viewer, "", ""},
      {"ftp://host/file:x.exe", HotSpotAction::Viewer, "", ""},
  };
  for (const auto& c : cases) {
    HotSpotAction action = ClassifyHotSpot(c.url);
    EXPECT_EQ(action.kind, c.kind) << c.url;
    EXPECT_EQ(action.target, c.target) << c.url;
    EXPECT_EQ(action.parameters, c.parameters) << c.url;
  }
}

TEST(HtmlLinks, ProgramsRunOnlyAsLocalFilesThatExist) {
  Fixture f;
  auto page = MakePage();
  Control& viewer = AddControl(*page, "THTMLViewer", "Html", {{"CurrentFile", "C:\\Temp\\zyr1\\index.htm"}});
  f.services.files = {"C:\\Temp\\zyr1\\tools\\setup.exe", "C:\\Temp\\zyr1\\ding.wav"};
  EXPECT_TRUE(FollowHotSpot(f.ctx, viewer, "tools/setup.exe /s"));
  EXPECT_TRUE(FollowHotSpot(f.ctx, viewer, "ding.wav"));
  EXPECT_TRUE(FollowHotSpot(f.ctx, viewer, "\\\\server\\share\\evil.exe"));
  EXPECT_TRUE(FollowHotSpot(f.ctx, viewer, "missing.exe"));
  EXPECT_TRUE(FollowHotSpot(f.ctx, viewer, "http://example.com"));
  EXPECT_FALSE(FollowHotSpot(f.ctx, viewer, "next.htm"));
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"run C:\\Temp\\zyr1\\tools\\setup.exe | /s",
                                                        "sound C:\\Temp\\zyr1\\ding.wav", "shell http://example.com"}));
}

TEST(HtmlLinks, MetaRefreshTargetsStayInTheSupportFolder) {
  const std::string support = "C:\\Temp\\zyr1\\";
  const struct {
    const char* url;
    const char* target;  // empty: refused
  } cases[] = {
      {"page2.htm", "C:\\Temp\\zyr1\\page2.htm"},
      {"sub/page%202.htm", "C:\\Temp\\zyr1\\sub\\page 2.htm"},
      {"file:///docs/a.htm", "C:\\Temp\\zyr1\\docs\\a.htm"},
      {"%41.htm", "C:\\Temp\\zyr1\\%41.htm"},
      {"../../Windows/win.ini", ""},
      {"..\\x.htm", ""},
      {"file:///C|/Windows/win.ini", ""},
      {"sub/.../x.htm", ""},
      {"a/%2e%2e/%2e%2e/x.htm", ""},
  };
  for (const auto& c : cases) {
    auto target = MetaRefreshTarget(support, c.url);
    EXPECT_EQ(target.value_or(""), c.target) << c.url;
  }
}

TEST(HtmlLinks, MetaRefreshLoadsTheTargetWhenThePageIsStillShown) {
  Fixture f;
  auto page = MakePage("html.dfm", {{"Caption", "Before"}});
  Control& viewer = AddControl(*page, "THTMLViewer", "Html",
                               {{"CurrentFile", "C:\\Temp\\zyr1\\index.htm"}, {"DocumentTitle", "Second page"}});
  f.services.files = {"C:\\Temp\\zyr1\\two.htm"};
  StartMetaRefresh(f.ctx, *page, viewer, 3, "missing.htm");
  EXPECT_EQ(page->MetaTimer(), 0u);
  StartMetaRefresh(f.ctx, *page, viewer, 3, "two.htm");
  EXPECT_EQ(page->MetaTimer(), 3000u);
  EXPECT_EQ(f.ctx.metaRefreshOrigin, "C:\\Temp\\zyr1\\index.htm");
  MetaRefreshTimer(f.ctx, *page);
  EXPECT_EQ(page->MetaTimer(), 0u);
  EXPECT_EQ(viewer.Text("CurrentFile"), "C:\\Temp\\zyr1\\two.htm");
  EXPECT_EQ(page->Form().Text("Caption"), "Second page");
}

}  // namespace
}  // namespace qm::ui
