/*
 * These tests check RefreshProgressControls, which pushes a ProgressValues into the page. Controls
 * with Tag 1 take the published values: a bar's Max and Position, a gauge's MaxValue and a static
 * text's Caption. Tag 100 with a Hint takes its position from the variable named in the Hint. The
 * refresh also expands captions again and then runs the page rules. PublishedProgress builds the
 * values from the progress variables.
 */
#include "ui/handlers/progress_refresh.h"

#include <gtest/gtest.h>

#include "ui/binding/binding.h"
#include "page_test_support.h"

namespace qm::ui {
namespace {

using testing::AddControl;
using testing::Fixture;
using testing::MakePage;

TEST(ProgressRefresh, PublishedProgressReachesThePage) {
  Fixture f;
  auto page = MakePage("progress.dfm");
  Control& bar = AddControl(*page, "TProgressBar", "Bar", {{"Tag", "1"}});
  Control& gauge = AddControl(*page, "TGauge", "Gauge", {{"Tag", "1"}});
  Control& status = AddControl(*page, "TStaticText", "Status", {{"Tag", "1"}});
  Control& own = AddControl(*page, "TProgressBar", "Own", {{"Tag", "100"}, {"Hint", "DOWNLOAD"}});
  Control& title = AddControl(*page, "TLabel", "Title", {{"Caption", "Installing $TITLE$"}});
  Control& next = AddControl(*page, "TButton", "Next", {{"Tag", "1"}, {"Enabled", "True"}});
  page->SetRules(forms::parse_control_rules("IF (Bar.Position = 2)  THEN  Next.Enabled := False;\n"));
  f.vars.Put("TITLE", "Widgets");
  // TITLE is changed after binding, so the expected "Installing Gadgets" shows that the refresh
  // expands from the stored template rather than from the text shown at bind time.
  BindPage(f.ctx, *page);
  f.vars.Put("TITLE", "Gadgets");
  f.vars.Put("DOWNLOAD", "40");

  const struct {
    std::int64_t max, position;
    const char* barMax;
    const char* barPosition;
    const char* gaugeMax;
  } cases[] = {
      {100, 55, "100", "55", "100"},
      // A range beyond 31 bits is shown in units of 1024 on the bar only.
      {5368709120, 2684354560, "5242880", "2621440", "5368709120"},
      {-1, 2048, "0", "2", "-1"},
  };
  // For 5368709120 the bar shows 5368709120/1024 = 5242880 and 2684354560/1024 = 2621440, while
  // the gauge keeps the raw maximum. For a maximum of -1 the bar shows 0 and position 2048/1024 =
  // 2, and the gauge shows -1.
  for (const auto& c : cases) {
    RefreshProgressControls(f.ctx, *page, ProgressValues{"Copying", 0, c.max, c.position});
    EXPECT_EQ(bar.Text("Max"), c.barMax) << c.max;
    EXPECT_EQ(bar.Text("Position"), c.barPosition) << c.max;
    EXPECT_EQ(gauge.Text("MaxValue"), c.gaugeMax) << c.max;
  }
  EXPECT_EQ(status.Text("Caption"), "Copying");
  EXPECT_EQ(own.Text("Position"), "40");
  EXPECT_EQ(title.Text("Caption"), "Installing Gadgets") << "captions are expanded again";
  EXPECT_EQ(next.Text("Enabled"), "False") << "the rules run after the refresh";

  // PROGRESSMODE MARQUEE switches the bar's style. DOWNLOAD is made non-numeric so the Tag 100 bar
  // falls back to 100.
  f.vars.Put("PROGRESSMODE", "MARQUEE");
  f.vars.Put("DOWNLOAD", "lots");
  RefreshProgressControls(f.ctx, *page, ProgressValues{"Waiting", 0, 100, 10});
  EXPECT_EQ(bar.Text("Style"), "pbstMarquee");
  EXPECT_EQ(own.Text("Position"), "100") << "a value that is no number shows a full bar";
}

// The values are parsed as 64-bit numbers, and a minimum that is no number reads as 0.
TEST(ProgressRefresh, PublishedValuesComeFromTheProgressVariables) {
  TVariableManager vars;
  vars.Put("KUVO_thProgressText", "Copying a.txt");
  vars.Put("KUVO_thProgress", "4294967296");
  vars.Put("KUVO_thMax", "8589934592");
  vars.Put("KUVO_thMin", "junk");
  ProgressValues values = PublishedProgress(vars);
  EXPECT_EQ(values.text, "Copying a.txt");
  EXPECT_EQ(values.position, 4294967296);
  EXPECT_EQ(values.maximum, 8589934592);
  EXPECT_EQ(values.minimum, 0);
}

}  // namespace
}  // namespace qm::ui
